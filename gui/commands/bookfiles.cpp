/*
 * Asks for a book file, creates it if need be, and has the session and the window show it. Both
 * file commands loop around a file dialog: a chosen path first has the shown entry saved, then
 * goes to the one opening routine, and a failure is told before the dialog comes up again. That
 * routine throws engine errors, so its callers decide what is said. Only a cancelled dialog, a
 * failed save or a book opened ends a command.
 */
#include "gui/commands/bookfiles.h"

#include "core/book/bookschema.h"
#include "core/book/booksession.h"
#include "core/book/entry.h"
#include "gui/commands/mainform.h"
#include "gui/commands/savefailure.h"
#include "gui/widgets/busypointer.h"
#include "gui/widgets/dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace qel {

namespace {

const QString kCreateTitle = QStringLiteral("Create New Book");

// Removes a book file with the journal files SQLite may keep beside it, so
// that a stale journal is never applied to the new book.
bool removeBookFile(const QString& path)
{
    // The side files go before the book. SQLite finds them by the book's name plus these suffixes,
    // so for "a.qel" they are "a.qel-journal", "a.qel-wal" and "a.qel-shm".
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    // A remove that fails because the file is already gone still counts as success; only a file
    // left in place gives false.
    return QFile::remove(path) || !QFile::exists(path);
}

}  // namespace

QString fileFailureText(EngineFailure kind)
{
    // The kinds without a text of their own leave the switch for the general one below. With no
    // default label, a compiler can warn when a new kind is not listed.
    switch (kind) {
    case EngineFailure::InvalidPath: return QStringLiteral("Not A Valid Path.");
    case EngineFailure::DiskFull: return QStringLiteral("Disk Full.");
    case EngineFailure::FileExists:
    case EngineFailure::InUse:
    case EngineFailure::Other: break;
    }
    return QStringLiteral("File Error.");
}

FileRequest bookFileRequest(const QString& title, const QString& folder)
{
    return {title, QStringLiteral("*.qel"), QStringLiteral("QelAddress Files (*.qel)|*.qel|"), QStringLiteral("qel"),
            folder};
}

BookFiles::BookFiles(BookSession& session, Dialogs& dialogs, MainForm& form, QObject* parent)
    : QObject(parent),
      session_(session),
      dialogs_(dialogs),
      form_(form)
{
}

void BookFiles::OpenBook(const QString& path, const QString& sortColumn)
{
    {
        // Sorting a large book takes a while.
        const BusyPointer busy;
        session_.open(path, sortColumn);
    }
    // Reached only when the open did not throw, so after a failure the line still names the
    // earlier book.
    form_.showFileLine(path);
}

bool BookFiles::OpenDefaultBook(const QString& path)
{
    try {
        OpenBook(path, columnName(Field::LastName));
        // Set after the open, so a path that fails to load is not recorded as the default.
        form_.setDefaultBookPath(path);
        return true;
    } catch (const EngineError&) {
        dialogs_.notice(form_.owner(), QStringLiteral("Startup File Error"),
                        QStringLiteral("Cannot Load Default File as Specified."));
        return false;
    }
}

void ShowBookState(const BookSession& session, MainForm& form)
{
    form.applyState(session.isEmpty() ? BookSession::State::Empty : BookSession::State::Browsing);
}

bool BookFiles::saveShownEntry(const QString& title)
{
    try {
        session_.saveChanged();
        return true;
    } catch (const EngineError& e) {
        tellSaveFailure(dialogs_, form_.owner(), session_, title,
                        QStringLiteral("The entry shown could not be saved, so its book stays open: %1"), e);
        return false;
    }
}

void BookFiles::createNewBook()
{
    Dialogs& dialogs = dialogs_;
    QWidget* window = form_.owner();
    auto tell = [&](const QString& text) { dialogs.notice(window, kCreateTitle, text); };
    for (;;) {
        const FileAnswer answer =
            dialogs.saveFile(window, bookFileRequest(QStringLiteral("Create Book"), form_.bookFolder()));
        if (answer.kind == FileAnswer::Cancelled)
            return;
        if (answer.kind == FileAnswer::InvalidName) {
            tell(QStringLiteral("Invalid File Name."));
            continue;
        }
        const QString path = answer.path;
        // Comes before any file is created or removed: if the save fails, the command ends with
        // the disk untouched.
        if (!saveShownEntry(kCreateTitle))
            return;
        // For an existing book the first pass throws FileExists, "Yes" removes the file, and the
        // second pass creates it. Each break leads back to the file dialog.
        for (;;) {  // after "Yes" to the overwrite question, again with the same path
            try {
                createBookFile(path);  // closed again at once
                OpenBook(path, columnName(Field::LastName));
                return;
            } catch (const EngineError& e) {
                // This also catches failures of the opening, when the new file already exists;
                // picking the same path again then leads to the overwrite question.
                if (e.kind() != EngineFailure::FileExists) {
                    tell(fileFailureText(e.kind()));
                    break;
                }
            }
            // A folder, a device or a pipe is never replaced by a book.
            if (!QFileInfo(path).isFile()) {
                tell(QStringLiteral("File Error."));
                break;
            }
            if (dialogs.message(window, BoxIcon::Question, BoxButtons::YesNo, kCreateTitle,
                                QStringLiteral("Book Exists, Overwrite?"))
                != BoxAnswer::Yes)
                break;
            // Must precede the removal: Unix lets an open file be deleted, and its holder would go
            // on working with a file that has no name.
            if (Database::isInUse(path)) {
                tell(QStringLiteral("Sorry, you can't overwrite a database that is open."));
                break;
            }
            if (!removeBookFile(path)) {
                tell(QStringLiteral("File Error."));
                break;
            }
        }
    }
}

void BookFiles::openReopenBook()
{
    QWidget* window = form_.owner();
    for (;;) {
        const FileAnswer answer =
            dialogs_.openFile(window, bookFileRequest(QStringLiteral("Open/Reopen Book"), form_.bookFolder()));
        if (answer.kind == FileAnswer::Cancelled)
            return;
        QString text;
        if (answer.kind == FileAnswer::InvalidName) {
            text = QStringLiteral("Invalid File Name.");
        } else {
            if (!saveShownEntry(QStringLiteral("Open/Reopen Book")))
                return;
            try {
                // Keeps the order the window sorts by now, whereas a new book starts by last name.
                OpenBook(answer.path, form_.sortColumn());
                return;
            } catch (const EngineError& e) {
                text = fileFailureText(e.kind());
            }
        }
        dialogs_.notice(window, kCreateTitle, text);
    }
}

}  // namespace qel
