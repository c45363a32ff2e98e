// Attaching a book to the main window: "Create New Book", "Open/Reopen Book",
// the default book of the start-up, and the display that follows the book.
#pragma once

#include "engine/bookengine.h"

#include <QObject>
#include <QString>

namespace qel {

class BookSession;
class Dialogs;
class MainForm;
struct FileRequest;

class BookFiles : public QObject {
    Q_OBJECT
public:
    BookFiles(BookSession& session, Dialogs& dialogs, MainForm& form, QObject* parent = nullptr);

    // Opens the book at path sorted by sortColumn (one of the book's columns)
    // and binds it to the data control; the book bound before is released.
    // Engine failures are thrown; nothing changes then.
    void OpenBook(const QString& path, const QString& sortColumn);
    // The display and menus for a book with or without entries.
    void ShowBookState();
    // The default book of the start-up; shows its own message on failure.
    bool OpenDefaultBook(const QString& path);

    void createNewBook();
    void openReopenBook();

private:
    // Saves a changed entry before its book is replaced; tells and returns
    // false when it cannot.
    bool saveShownEntry(const QString& title);
    void bind(const QString& path, const QString& sortColumn, bool defaultBook);
    BookSession& session_;
    Dialogs& dialogs_;
    MainForm& form_;
};

// The display and menus for a book with or without entries: the empty
// book's, or else (a book with entries, or none bound) the browsing one.
void ShowBookState(const BookSession& session, MainForm& form);

// What both file commands say of a failure of the engine.
QString fileFailureText(EngineFailure kind);
// The file dialog of both commands: "*.qel" books, starting in folder (the
// current folder when empty).
FileRequest bookFileRequest(const QString& title, const QString& folder = QString());

}  // namespace qel
