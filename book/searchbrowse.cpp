#include "book/searchbrowse.h"

#include "app/app.h"
#include "app/mainwindow.h"
#include "book/bookfiles.h"
#include "book/entry.h"
#include "platform/busypointer.h"
#include "platform/dialogs.h"

namespace qel {

QString criteriaColumn(int index)
{
    if (index < 0 || index >= int(searchCriteria().size()))
        return {};
    return columnName(searchCriteria()[static_cast<std::size_t>(index)].field);
}

SearchBrowse::SearchBrowse(MainWindow& window) : QObject(&window), window_(window)
{
    Ui::QelAddress& ui = window.ui();
    connect(ui.Combo1, qOverload<int>(&QComboBox::currentIndexChanged), this, &SearchBrowse::criteriaPicked);
    connect(ui.SearchBut, &QPushButton::clicked, this, &SearchBrowse::search);
    connect(ui.Menu13, &QAction::triggered, this, &SearchBrowse::findSearchEntry);
    // The item's own check mark has flipped already when it is triggered.
    connect(ui.menu50, &QAction::triggered, this, &SearchBrowse::showBar);
}

void SearchBrowse::criteriaPicked(int index)
{
    const QString column = criteriaColumn(index);
    if (!column.isEmpty())
        window_.ui().Crit->setText(column);
}

void SearchBrowse::search()
{
    Ui::QelAddress& ui = window_.ui();
    BookSession& session = window_.app().session();
    Dialogs& dialogs = window_.app().dialogs();
    try {
        // One pass: the entries between the first and the result are never
        // shown.
        const BusyPointer busy;
        session.searchLast(ui.Crit->text(), ui.fldSearchBox->text());
    } catch (const EngineError& e) {
        // A new entry left untouched in an empty book is dropped by the move:
        // nothing is left to search, and the display goes back to the empty book.
        if (session.isEmpty() && !session.view()->isAdding()) {
            window_.bookFiles().ShowBookState();
            dialogs.notice(&window_, QStringLiteral("Find/Search"), QStringLiteral("Entire Address Book Searched"));
            return;
        }
        dialogs.notice(&window_, QStringLiteral("Find/Search"),
                       QStringLiteral("The search could not be done: %1").arg(e.message()));
        return;
    }
    dialogs.notice(&window_, QStringLiteral("Find/Search"), QStringLiteral("Entire Address Book Searched"));
}

void SearchBrowse::findSearchEntry()
{
    window_.ui().Combo1->setFocus();
}

void SearchBrowse::showBar()
{
    window_.ui().Data1->setVisible(window_.ui().menu50->isChecked());
}

}  // namespace qel
