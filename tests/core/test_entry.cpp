// The entry's one table of fields holds together: every other list of the
// fields is built from it or checked against it.
#include "core/book/entry.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace qel;

namespace {

TEST(EntryFields, OneRowForEachFieldInColumnOrder)
{
    QSet<int> codes;
    QSet<QString> columns;
    QSet<QString> controls;
    for (std::size_t i = 0; i < entryFields().size(); ++i) {
        const FieldInfo& f = entryFields()[i];
        SCOPED_TRACE(f.column);
        EXPECT_EQ(static_cast<std::size_t>(f.field), i);
        EXPECT_EQ(fieldOfColumn(QLatin1String(f.column)), &f);
        columns << QLatin1String(f.column);
        controls << QLatin1String(f.control);
        if (f.focusCode > 0) {
            // A box the user types into never takes more than its column holds.
            EXPECT_GE(f.typingLimit, 1);
            EXPECT_LE(f.typingLimit, f.maxLength);
            EXPECT_EQ(fieldOfFocusCode(f.focusCode), &f);
            codes << f.focusCode;
        } else {
            // The hidden boxes are the program's to fill.
            EXPECT_EQ(f.focusCode, -1);
            EXPECT_EQ(f.typingLimit, 0);
        }
    }
    EXPECT_EQ(columns.size(), kFieldCount);
    EXPECT_EQ(controls.size(), kFieldCount);
    // The fourteen shown fields have the codes 1 to 14; the search box has its own.
    QSet<int> shown;
    for (int code = 1; code <= 14; ++code)
        shown << code;
    EXPECT_EQ(codes, shown);
    EXPECT_EQ(fieldOfFocusCode(kSearchBoxFocusCode), nullptr);
}

}  // namespace
