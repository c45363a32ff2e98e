/*
 * Carries out the menu commands that create a book or open one, and shows the opened book in the
 * main window. Each command repeats its file dialog until a book is open, the user cancels, or the
 * shown entry cannot be saved. Both save that entry first and then go through bind, which opens
 * the session, writes the file name and lets ShowBookState set the fields and menus. Engine errors
 * pass up through bind as exceptions and become notices in the callers.
 */
#include "book/bookfiles.h"

#include "app/app.h"
#include "app/mainwindow.h"
#include "book/booksession.h"
#include "platform/busypointer.h"
#include "platform/dialogs.h"

#include <QFile>

namespace qel {

namespace {

const QString kCreateTitle = QStringLiteral("Create New Book");

// Removes a book file with the journal files SQLite may keep beside it, so
// that a stale journal is never applied to the new book.
bool removeBookFile(const QString& path)
{
    // The results are ignored because these files are usually absent. They go before the book
    // itself, so a failure on the book leaves no journal beside it that could be removed.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    // True also when there was no file to remove: what counts is that the path is free.
    return QFile::remove(path) || !QFile::exists(path);
}

}  // namespace

QString fileFailureText(EngineFailure kind)
{
    // There is no default label, so a compiler can warn when a new kind of failure has no case.
    // The kinds that only break share the general text below.
    switch (kind) {
    case EngineFailure::InvalidPath: return QStringLiteral("Not A Valid Path.");
    case EngineFailure::DiskFull: return QStringLiteral("Disk Full.");
    case EngineFailure::FileExists:
    case EngineFailure::InUse:
    case EngineFailure::Other: break;
    }
    return QStringLiteral("File Error.");
}

FileRequest bookFileRequest(const QString& title)
{
    return {title, QStringLiteral("*.qel"), QStringLiteral("QelAddress Files (*.qel)|*.qel|"),
            QStringLiteral("qel")};
}

// The window is also the QObject parent, and window_ refers to it, so this object must not outlive
// it.
BookFiles::BookFiles(MainWindow& window) : QObject(&window), window_(window)
{
    Ui::QelAddress& ui = window.ui();
    connect(ui.menu1, &QAction::triggered, this, &BookFiles::createNewBook);
    connect(ui.menu2, &QAction::triggered, this, &BookFiles::openReopenBook);
}

// The session is opened before a label changes, so when open throws, the window still shows the
// earlier file name. Errors are left to the caller.
void BookFiles::bind(const QString& path, const QString& sortColumn, bool defaultBook)
{
    Ui::QelAddress& ui = window_.ui();
    {
        // Sorting a large book takes a while.
        const BusyPointer busy;
        window_.app().session().open(path, sortColumn);
    }
    // Only the startup book's path goes into this box; books opened from the menu change just the
    // label below.
    if (defaultBook)
        ui.FileNameBox->setText(path);
    ui.FileNm->setText(QStringLiteral("File: ") + path);
    ShowBookState();
}

void BookFiles::OpenBook(const QString& path, const QString& sortColumn)
{
    bind(path, sortColumn, false);
}

// Catches the error here, unlike OpenBook, so the caller learns from the result whether a book was
// loaded and the user has already been told.
bool BookFiles::OpenDefaultBook(const QString& path)
{
    try {
        bind(path, QStringLiteral("LastName"), true);
        return true;
    } catch (const EngineError&) {
        window_.app().dialogs().notice(&window_, QStringLiteral("Startup File Error"),
                                       QStringLiteral("Cannot Load Default File as Specified."));
        return false;
    }
}

// Reads the session, so it must run after open. An empty book turns off three menu items, while
// menu11 stays on for any open book.
void BookFiles::ShowBookState()
{
    Ui::QelAddress& ui = window_.ui();
    const bool empty = window_.app().session().isEmpty();
    if (empty) {
        window_.ShowNoFields();
        window_.Norecord();
    } else {
        window_.ShowAllFields();
        window_.gotrecord();
    }
    ui.menu11->setEnabled(true);
    for (QAction* item : {ui.Menu7, ui.menu8, ui.menu9})
        item->setEnabled(!empty);
}

// On false the user has already seen why, and the callers give up the whole command. Going on
// would replace the session while the entry is still unsaved.
bool BookFiles::saveShownEntry(const QString& title)
{
    try {
        window_.app().session().saveIfChanged();
        return true;
    } catch (const EngineError& e) {
        window_.app().dialogs().notice(&window_, title,
                                       QStringLiteral("The entry shown could not be saved, so its book stays open: %1")
                                           .arg(e.message()));
        return false;
    }
}

void BookFiles::createNewBook()
{
    Dialogs& dialogs = window_.app().dialogs();
    auto tell = [&](const QString& text) {
        dialogs.notice(&window_, kCreateTitle, text);
    };
    for (;;) {
        const FileAnswer answer = dialogs.saveFile(&window_, bookFileRequest(QStringLiteral("Create Book")));
        if (answer.kind == FileAnswer::Cancelled)
            return;
        if (answer.kind == FileAnswer::InvalidName) {
            tell(QStringLiteral("Invalid File Name."));
            continue;
        }
        const QString path = answer.path;
        // Comes before createBook, so that a failed save leaves the disk as it was, with no new
        // file and none overwritten.
        if (!saveShownEntry(kCreateTitle))
            return;
        for (;;) {  // after "Yes" to the overwrite question, again with the same path
            try {
                // Creating is tried first, and the overwrite question follows only from
                // FileExists. After "Yes" and a successful removal the loop comes back here with
                // the path free. Each break returns to the file dialog for another name.
                BookSession::createBook(path);
                OpenBook(path, QStringLiteral("LastName"));
                return;
            } catch (const EngineError& e) {
                if (e.kind() != EngineFailure::FileExists) {
                    tell(fileFailureText(e.kind()));
                    break;
                }
            }
            if (dialogs.message(&window_, BoxIcon::Question, BoxButtons::YesNo, kCreateTitle,
                                QStringLiteral("Book Exists, Overwrite?"))
                != BoxAnswer::Yes)
                break;
            // Asked before anything is deleted, because some systems let a file be removed while a
            // program has it open.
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
    Dialogs& dialogs = window_.app().dialogs();
    for (;;) {
        const FileAnswer answer = dialogs.openFile(&window_, bookFileRequest(QStringLiteral("Open/Reopen Book")));
        if (answer.kind == FileAnswer::Cancelled)
            return;
        QString text;
        if (answer.kind == FileAnswer::InvalidName) {
            text = QStringLiteral("Invalid File Name.");
        } else {
            if (!saveShownEntry(QStringLiteral("Open/Reopen Book")))
                return;
            try {
                // Sorts by the column now shown in Crit, where a new book starts with LastName.
                OpenBook(answer.path, window_.ui().Crit->text());
                return;
            } catch (const EngineError& e) {
                text = fileFailureText(e.kind());
            }
        }
        dialogs.notice(&window_, kCreateTitle, text);
    }
}

}  // namespace qel
