#include "book/entryediting.h"

#include "app/app.h"
#include "app/mainwindow.h"
#include "book/bookfiles.h"
#include "platform/dialogs.h"
#include "prefs/defaultfill.h"

namespace qel {

EntryEditing::EntryEditing(MainWindow& window) : QObject(&window), window_(window)
{
    Ui::QelAddress& ui = window.ui();
    connect(ui.menu11, &QAction::triggered, this, &EntryEditing::addNewEntry);
    connect(ui.menu12, &QAction::triggered, this, &EntryEditing::updateEntry);
    connect(ui.menu14, &QAction::triggered, this, &EntryEditing::deleteCurrentEntry);
}

void EntryEditing::addNewEntry()
{
    Ui::QelAddress& ui = window_.ui();
    BookSession& session = window_.app().session();
    Dialogs& dialogs = window_.app().dialogs();
    const QString title = QStringLiteral("Add New Entry");
    try {
        // The entry shown is saved before it is left; if that fails it stays
        // as typed and no new entry begins.
        session.saveIfChanged();
    } catch (const EngineError& e) {
        dialogs.notice(&window_, title,
                       QStringLiteral("The entry shown could not be saved, so no new entry was started: %1")
                           .arg(e.message()));
        return;
    }
    try {
        session.moveLast();
    } catch (const EngineError&) {
        // An empty book has no last entry; the new one is started all the same.
    }
    window_.ShowAllFields();
    window_.Norecord();
    ui.Data1->hide();
    ui.menu11->setEnabled(false);
    ui.menu12->setEnabled(true);
    try {
        session.addNew();
    } catch (const EngineError& e) {
        dialogs.notice(&window_, title, QStringLiteral("A new entry could not be started: %1").arg(e.message()));
        window_.bookFiles().ShowBookState();
        return;
    }
    if (ui.menu18->isChecked())
        window_.defaultFill().fillNewEntry();
    ui.OptBox1->setText(QStringLiteral("1"));
    ui.OptBox2->setText(QStringLiteral("1"));
    // What was put in so far is not yet an entry worth keeping.
    session.takeBaseline();
}

void EntryEditing::updateEntry()
{
    Ui::QelAddress& ui = window_.ui();
    Dialogs& dialogs = window_.app().dialogs();
    const QString email = ui.FldEmail->text();
    if (!email.isEmpty() && email.contains(QLatin1Char(' '))) {
        const QString title = QStringLiteral("E-Mail Address");
        if (dialogs.message(&window_, BoxIcon::Question, BoxButtons::YesNo, title,
                            QStringLiteral("Most E-Mail Addresses Don't Have Spaces, Would You Like to Edit The "
                                           "E-Mail Address?"))
            == BoxAnswer::Yes) {
            dialogs.notice(&window_, title, QStringLiteral("Don't Forget to Update Again!"));
            return;
        }
    }
    try {
        window_.app().session().update();
        window_.app().session().moveLast();
    } catch (const EngineError& e) {
        // The entry stays as typed, and so does the adding mode.
        dialogs.notice(&window_, QStringLiteral("Update Entry"),
                       QStringLiteral("The entry could not be saved: %1").arg(e.message()));
        return;
    }
    window_.gotrecord();
    ui.menu11->setEnabled(true);
    if (ui.menu50->isChecked())
        ui.Data1->show();
    ui.FldLastName->setFocus();
}

void EntryEditing::deleteCurrentEntry()
{
    Dialogs& dialogs = window_.app().dialogs();
    const QString title = QStringLiteral("Delete");
    if (dialogs.message(&window_, BoxIcon::Question, BoxButtons::YesNo, title,
                        QStringLiteral("Are You Sure You Want to Delete This Entry?"))
        != BoxAnswer::Yes)
        return;
    // An empty book has nothing to delete; the book's state sets the display.
    BookSession& session = window_.app().session();
    if (!session.isEmpty()) {
        try {
            session.deleteCurrent();
        } catch (const EngineError& e) {
            // The book refused: the entry is still there, and so is its display.
            dialogs.notice(&window_, title, QStringLiteral("The entry could not be deleted: %1").arg(e.message()));
            return;
        }
        try {
            session.moveLast();
        } catch (const EngineError&) {
            dialogs.notice(&window_, title, QStringLiteral("No More Entries to Delete."));
            window_.Norecord();
            window_.ShowNoFields();
            return;
        }
    }
    window_.bookFiles().ShowBookState();
}

}  // namespace qel
