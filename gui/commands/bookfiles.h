// Attaching a book to the main window: "Create New Book", "Open/Reopen Book"
// and the default book of the start-up.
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

    // Opens the book at path sorted by sortColumn (one of the book's columns),
    // binds it to the data control and shows its path in the file line; the
    // book bound before is released. The display follows the session's state.
    // Engine failures are thrown; nothing changes then.
    void OpenBook(const QString& path, const QString& sortColumn);
    // The default book of the start-up; shows its own message on failure.
    bool OpenDefaultBook(const QString& path);

    void createNewBook();
    void openReopenBook();

private:
    // Saves a changed entry before its book is replaced; tells and returns
    // false when it cannot.
    bool saveShownEntry(const QString& title);
    BookSession& session_;
    Dialogs& dialogs_;
    MainForm& form_;
};

// The display and menus for a book with or without entries: the empty
// book's, or else (a book with entries, or none bound) the browsing one. The
// main window follows the session by itself; this puts the display back where
// a command ran it ahead of the session and the session did not follow.
void ShowBookState(const BookSession& session, MainForm& form);

// What both file commands say of a failure of the engine.
QString fileFailureText(EngineFailure kind);
// The file dialog of both commands: "*.qel" books, starting in folder (the
// current folder when empty).
FileRequest bookFileRequest(const QString& title, const QString& folder = QString());

}  // namespace qel
