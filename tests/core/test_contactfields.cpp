// The fields as other address books name them follow the entry's own table:
// the same sixteen, in its order.
#include "core/book/entry.h"
#include "core/contacts/contactexport.h"
#include "core/contacts/contactfields.h"
#include "support/books.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qel;

namespace {

TEST(ContactFields, FollowTheEntrysTableInItsOrder)
{
    QStringList captions;
    for (std::size_t i = 0; i < entryFields().size(); ++i) {
        const Field field = entryFields()[i].field;
        SCOPED_TRACE(entryFields()[i].column);
        EXPECT_EQ(contactFields()[i].field, field);
        EXPECT_EQ(&contactField(field), &contactFields()[i]);
        captions << QLatin1String(contactFields()[i].caption);
    }
    // Each column has a name of its own, or an import could not tell them apart.
    EXPECT_EQ(QSet<QString>(captions.begin(), captions.end()).size(), kFieldCount);

    // The CSV header names the columns in that order.
    QTemporaryDir dir;
    const QString book = dir.filePath("empty.qel");
    test::makeBook(book, {});
    QByteArray out;
    ASSERT_EQ(exportContacts(ContactFormat::Csv, book, out).failure, "");
    EXPECT_EQ(QString::fromUtf8(out.left(out.indexOf('\r'))), captions.join(QLatin1Char(',')));
}

}  // namespace
