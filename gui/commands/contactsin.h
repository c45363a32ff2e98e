// Contacts files handed to the window, by a file manager's "Open With" or
// dropped on it, imported into the open book or, with none open, into a
// book the user picks. Each file is counted and the user asked before
// anything is written; the summary follows, and the book is shown again
// with the new entries.
#pragma once

#include "core/contacts/contactformat.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace qel {

class BookFiles;
class BookSession;
class Dialogs;
class MainForm;

class ContactsIn : public QObject {
    Q_OBJECT
public:
    ContactsIn(BookSession& session, Dialogs& dialogs, MainForm& form, BookFiles& bookFiles, QObject* parent = nullptr);

    // Imports the files one after another. Files handed over while an
    // import is under way (its boxes run event loops) wait their turn.
    void importFiles(const QStringList& paths);
    // True while files are being imported (and its boxes shown).
    bool isRunning() const { return running_; }

private:
    // False when the user gave up the rest (no book chosen, or the shown
    // entry could not be saved).
    bool importFile(const QString& file, QString& chosenBook);
    // The book to import into while none is open; empty when cancelled.
    QString askForBook();
    void tell(const QString& text);

    BookSession& session_;
    Dialogs& dialogs_;
    MainForm& form_;
    BookFiles& bookFiles_;
    QStringList waiting_;
    bool running_ = false;
};

}  // namespace qel
