/*
 * Holds the book's single list of columns, each with its length, and answers questions about
 * column names from it.
 */
#include "book/bookschema.h"

namespace qel {

// Built on the first call and kept for the whole run, so the reference stays valid. The order
// matters: the benchmark generator fills its sixteen values by position.
const std::vector<ColumnDef>& bookColumns()
{
    static const std::vector<ColumnDef> columns = {
        {QStringLiteral("FirstName"), 20}, {QStringLiteral("LastName"), 20},
        {QStringLiteral("Address"), 150},  {QStringLiteral("City"), 20},
        {QStringLiteral("State"), 20},     {QStringLiteral("Zip"), 10},
        {QStringLiteral("Area1"), 3},      {QStringLiteral("Phone1"), 3},
        {QStringLiteral("Lata1"), 4},      {QStringLiteral("Area2"), 3},
        {QStringLiteral("Phone2"), 3},     {QStringLiteral("Lata2"), 4},
        {QStringLiteral("Email"), 100},    {QStringLiteral("HPPC1"), 1},
        {QStringLiteral("HPPC2"), 1},      {QStringLiteral("Memo"), 200},
    };
    return columns;
}

QStringList bookColumnNames()
{
    QStringList names;
    for (const ColumnDef& c : bookColumns())
        names << c.name;
    return names;
}

// The comparison is exact, so "lastname" is not a column.
bool isBookColumn(const QString& name)
{
    for (const ColumnDef& c : bookColumns())
        if (c.name == name)
            return true;
    return false;
}

}  // namespace qel
