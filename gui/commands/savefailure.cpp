#include "gui/commands/savefailure.h"

#include "core/book/booksession.h"
#include "gui/widgets/dialogs.h"

namespace qel {

void tellSaveFailure(Dialogs& dialogs, QWidget* owner, BookSession& session, const QString& title, const QString& text,
                     const EngineError& error)
{
    if (dynamic_cast<const RowDeletedElsewhere*>(&error) != nullptr) {
        // Every move would try the same save again: without a way to keep
        // what was typed elsewhere, the user could never leave the entry.
        if (dialogs.message(owner, BoxIcon::Question, BoxButtons::YesNo, title,
                            QStringLiteral("Another program has deleted this entry, so what you typed was not saved."
                                           "\n\nAdd it to the book as a new entry? No keeps it in the boxes."))
            == BoxAnswer::Yes) {
            try {
                session.addShownAsNew();
            } catch (const EngineError& e) {
                dialogs.notice(owner, title, text.arg(e.message()));
            }
        }
        return;
    }
    if (dynamic_cast<const ChangedElsewhere*>(&error) == nullptr) {
        dialogs.notice(owner, title, text.arg(error.message()));
        return;
    }
    // Nothing is lost either way: Yes keeps what was typed (saving again
    // writes it over the other program's values), No is the user's own choice.
    if (dialogs.message(owner, BoxIcon::Question, BoxButtons::YesNo, title,
                        error.message()
                            + QStringLiteral("\n\nKeep what you typed? Yes keeps it in the boxes, and saving again "
                                             "writes it over the other program's values. No shows the other "
                                             "program's values."))
        == BoxAnswer::No)
        session.showCurrent();
}

}  // namespace qel
