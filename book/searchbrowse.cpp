#include "book/searchbrowse.h"

#include "app/mainwindow.h"

namespace qel {

QString criteriaColumn(int index)
{
    static const char* const kColumns[] = {"FirstName", "LastName", "Address", "City", "State", "Zip", "Memo"};
    if (index < 0 || index >= int(std::size(kColumns)))
        return {};
    return QLatin1String(kColumns[index]);
}

SearchBrowse::SearchBrowse(MainWindow& window) : QObject(&window), window_(window)
{
    connect(window.ui().Combo1, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SearchBrowse::criteriaPicked);
}

void SearchBrowse::criteriaPicked(int index)
{
    const QString column = criteriaColumn(index);
    if (!column.isEmpty())
        window_.ui().Crit->setText(column);
}

}  // namespace qel
