#include "gui/commands/entryediting.h"

#include "core/book/booksession.h"
#include "gui/commands/bookfiles.h"
#include "gui/commands/defaultfill.h"
#include "gui/commands/mainform.h"
#include "gui/commands/savefailure.h"
#include "gui/widgets/dialogs.h"

namespace qel {

EntryEditing::EntryEditing(BookSession& session, Dialogs& dialogs, MainForm& form, DefaultFill& defaultFill,
                           QObject* parent)
    : QObject(parent),
      session_(session),
      dialogs_(dialogs),
      form_(form),
      defaultFill_(defaultFill)
{
}

void EntryEditing::addNewEntry()
{
    QWidget* window = form_.owner();
    const QString title = QStringLiteral("Add New Entry");
    try {
        // The entry shown is saved before it is left; if that fails it stays
        // as typed and no new entry begins.
        session_.saveChanged();
    } catch (const EngineError& e) {
        tellSaveFailure(dialogs_, window, session_, title,
                        QStringLiteral("The entry shown could not be saved, so no new entry was started: %1"), e);
        return;
    }
    try {
        session_.moveLast();
    } catch (const EngineError&) {
        // An empty book has no last entry; the new one is started all the same.
    }
    // The display runs ahead of the session here: the fields are shown before
    // the new entry starts, so that it can take the focus when the session
    // reports the adding.
    form_.applyState(BookSession::State::Adding);
    try {
        session_.addNew();
    } catch (const EngineError& e) {
        dialogs_.notice(window, title, QStringLiteral("A new entry could not be started: %1").arg(e.message()));
        // The session never went into the adding: the display comes back.
        ShowBookState(session_, form_);
        return;
    }
    if (form_.isDefaultFillEnabled())
        defaultFill_.fillNewEntry();
    form_.setText(Field::HPPC1, kNoPhoneType);
    form_.setText(Field::HPPC2, kNoPhoneType);
    // What was put in so far is not yet an entry worth keeping.
    session_.takeBaseline();
}

void EntryEditing::updateEntry()
{
    QWidget* window = form_.owner();
    const QString email = form_.text(Field::Email);
    if (!email.isEmpty() && email.contains(QLatin1Char(' '))) {
        const QString title = QStringLiteral("E-Mail Address");
        if (dialogs_.message(window, BoxIcon::Question, BoxButtons::YesNo, title,
                             QStringLiteral("Most E-Mail Addresses Don't Have Spaces, Would You Like to Edit The "
                                            "E-Mail Address?"))
            == BoxAnswer::Yes) {
            dialogs_.notice(window, title, QStringLiteral("Don't Forget to Update Again!"));
            return;
        }
    }
    try {
        session_.update();
        session_.moveLast();
    } catch (const EngineError& e) {
        // The entry stays as typed, and so does the adding mode.
        tellSaveFailure(dialogs_, window, session_, QStringLiteral("Update Entry"),
                        QStringLiteral("The entry could not be saved: %1"), e);
        return;
    }
    form_.focusLastName();
}

void EntryEditing::deleteCurrentEntry()
{
    QWidget* window = form_.owner();
    const QString title = QStringLiteral("Delete");
    if (dialogs_.message(window, BoxIcon::Question, BoxButtons::YesNo, title,
                         QStringLiteral("Are You Sure You Want to Delete This Entry?"))
        != BoxAnswer::Yes)
        return;
    // An empty book has nothing to delete. The display follows the book's
    // state as the session reports it.
    if (session_.isEmpty())
        return;
    try {
        session_.deleteCurrent();
    } catch (const DeleteRefused& e) {
        // It says itself what happened; the entry is shown as it is now
        // unless something was typed into it.
        dialogs_.notice(window, title, e.message());
        return;
    } catch (const EngineError& e) {
        // The book refused: the entry is still there, and so is its display.
        dialogs_.notice(window, title, QStringLiteral("The entry could not be deleted: %1").arg(e.message()));
        return;
    }
    try {
        session_.moveLast();
    } catch (const EngineError&) {
        // The entry is gone all the same; nothing is left to show.
        dialogs_.notice(window, title, QStringLiteral("No More Entries to Delete."));
    }
}

}  // namespace qel
