#include "gui/commands/searchbrowse.h"

#include "core/book/booksession.h"
#include "core/book/entry.h"
#include "gui/commands/mainform.h"
#include "gui/commands/savefailure.h"
#include "gui/widgets/busypointer.h"
#include "gui/widgets/dialogs.h"

namespace qel {

QString criteriaColumn(int index)
{
    if (index < 0 || index >= int(searchCriteria().size()))
        return {};
    return columnName(searchCriteria()[static_cast<std::size_t>(index)].field);
}

SearchBrowse::SearchBrowse(BookSession& session, Dialogs& dialogs, MainForm& form, QObject* parent)
    : QObject(parent),
      session_(session),
      dialogs_(dialogs),
      form_(form)
{
}

void SearchBrowse::search()
{
    QWidget* window = form_.owner();
    const QString title = QStringLiteral("Find/Search");
    try {
        // One pass: the entries between the first and the result are never
        // shown.
        const BusyPointer busy;
        session_.searchLast(form_.sortColumn(), form_.searchPattern());
    } catch (const EngineError& e) {
        // A new entry left untouched in an empty book is dropped by the move:
        // nothing is left to search, and the session takes the display back to
        // the empty book.
        if (session_.isEmpty() && !session_.view()->isAdding()) {
            dialogs_.notice(window, title, QStringLiteral("Entire Address Book Searched"));
            return;
        }
        tellSaveFailure(dialogs_, window, session_, title, QStringLiteral("The search could not be done: %1"), e);
        return;
    }
    dialogs_.notice(window, title, QStringLiteral("Entire Address Book Searched"));
}

void SearchBrowse::findSearchEntry()
{
    form_.focusCriteria();
}

void SearchBrowse::browseEntries()
{
    form_.showNavigationBar(form_.isBrowsing());
}

}  // namespace qel
