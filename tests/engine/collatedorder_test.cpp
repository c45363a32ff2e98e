// The sorted view's order on awkward data is exactly the order of one sort
// key per row compared with memcmp, ties in row order: the way the view has
// always been sorted, rebuilt here as the reference. Columns of repeated
// values, of mostly distinct values and of both in turn take different paths
// inside the view; each must give the reference order.
#include "booktestsupport.h"

#include "engine/bookengine.h"
#include "engine/collation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace qeltest;

namespace {

using Value = std::optional<std::string>;  // raw bytes; nothing is NULL

// Values that tie, nearly tie or are not text at all.
const std::vector<Value>& awkwardValues()
{
    static const std::vector<Value> values{
        std::nullopt,
        std::string(),
        "Cedar",
        "cedar",
        "CEDAR",
        "Cedarwood",
        "résumé",  // precomposed
        "re\xcc\x81sume\xcc\x81",  // the same with combining accents: an equal key
        "resume",
        "Resume",
        "Stra\xc3\x9f"
        "e",  // Straße
        "STRASSE",
        "O'Brien",
        "O\xe2\x80\x99"
        "Brien",  // a typographic apostrophe
        "\xc3\x86"
        "sop",  // Æsop
        "Aesop",
        "\xef\xac\x81"
        "nch",  // the fi ligature
        "finch",
        " Ash",
        "Ash ",
        "Ash",
        "10 Main St",
        "9 Main St",
        "\xe6\x9d\xb1\xe4\xba\xac",  // Tokyo in kanji
        "\xf0\x9f\x98\x80",  // an emoji, a surrogate pair in UTF-16
        "\xc3",  // a lone lead byte
        "\xff"
        "A",  // a byte that is never UTF-8
        "\xc0\xaf",  // an overlong slash
        std::string("A\0B", 3),  // a NUL inside the value
        std::string(140, 'x') + "1",  // keys far longer than the short first try
        std::string(140, 'x') + "2",
        std::string(140, 'X') + "1",
    };
    return values;
}

class CollatedOrderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("book.qel");
        createBook(path_);
    }

    // Writes the values into Address (the longest column that sorts) in
    // this row order, bytes as they are.
    void writeAddresses(const std::vector<Value>& values)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO \"Add\" (Address) VALUES (?1)", -1, &insert, nullptr), SQLITE_OK);
        for (const Value& v : values) {
            if (v)
                sqlite3_bind_text(insert, 1, v->data(), static_cast<int>(v->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(insert, 1);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // Row ids in the reference order: a key for every row from the UTF-16
    // that SQLite makes of its bytes, sorted stably.
    std::vector<qint64> referenceOrder() const
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path_.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* scan = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT rowid, Address FROM \"Add\" ORDER BY rowid", -1, &scan, nullptr),
                  SQLITE_OK);
        const qel::Collator collator;
        struct Row {
            qint64 id;
            std::vector<unsigned char> key;
        };
        std::vector<Row> rows;
        while (sqlite3_step(scan) == SQLITE_ROW) {
            Row r{sqlite3_column_int64(scan, 0), {}};
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(scan, 1));
            collator.appendSortKey(text ? text : u"", text ? sqlite3_column_bytes16(scan, 1) / 2 : 0, r.key);
            rows.push_back(std::move(r));
        }
        sqlite3_finalize(scan);
        sqlite3_close(db);
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return qel::compareSortKeys(a.key.data(), a.key.size(), b.key.data(), b.key.size()) < 0;
        });
        std::vector<qint64> ids;
        for (const Row& r : rows)
            ids.push_back(r.id);
        return ids;
    }

    // Row ids in the view's order (each row's Memo is set to its row id).
    std::vector<qint64> viewOrder()
    {
        shellLines(path_, "UPDATE \"Add\" SET Memo = rowid;");
        auto db = qel::Database::open(path_);
        qel::BookView view(*db, "Add", addressColumnNames(), "Address");
        std::vector<qint64> ids;
        for (int i = 0; i < view.count(); ++i)
            ids.push_back(view.valuesAt(i)[columnIndex("Memo")].toLongLong());
        return ids;
    }

    QTemporaryDir dir_;
    QString path_;
};

std::vector<Value> repeated(std::size_t count, std::mt19937& rng)
{
    const auto& awkward = awkwardValues();
    std::vector<Value> values;
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(awkward[rng() % awkward.size()]);
    return values;
}

std::vector<Value> distinct(std::size_t count, std::mt19937& rng)
{
    const auto& awkward = awkwardValues();
    std::vector<Value> values;
    for (std::size_t i = 0; i < count; ++i) {
        // Now and then an awkward value, else one of its own, sometimes
        // differing from another only in case.
        if (rng() % 8 == 0)
            values.push_back(awkward[rng() % awkward.size()]);
        else
            values.push_back(std::to_string(rng() % 100000) + (rng() % 2 ? " Oak Road" : " OAK road"));
    }
    return values;
}

// More distinct values than two bytes can number, each three times: the
// values are still kept for searches, each row's in four bytes.
std::vector<Value> manyRepeated(std::mt19937& rng)
{
    std::vector<Value> values;
    for (int i = 0; i < 70000; ++i) {
        const Value v = std::to_string(rng() % 100000000) + " Elm";
        values.insert(values.end(), 3, v);
    }
    return values;
}

TEST_F(CollatedOrderTest, GivesTheOrderOfOneKeyPerRowWithTiesInRowOrder)
{
    struct Case {
        const char* name;
        std::vector<Value> (*make)(std::mt19937&);
        const char* renumber = nullptr;  // SQL giving the rows other ids
    };
    const Case cases[] = {
        {"each awkward value once", [](std::mt19937&) { return awkwardValues(); }},
        {"repeated values", [](std::mt19937& rng) { return repeated(20000, rng); }},
        {"mostly distinct values", [](std::mt19937& rng) { return distinct(20000, rng); }},
        {"repeated, then distinct",
         [](std::mt19937& rng) {
             std::vector<Value> v = repeated(9000, rng);
             const std::vector<Value> more = distinct(20000, rng);
             v.insert(v.end(), more.begin(), more.end());
             return v;
         }},
        {"distinct, then repeated",
         [](std::mt19937& rng) {
             std::vector<Value> v = distinct(3000, rng);
             const std::vector<Value> more = repeated(20000, rng);
             v.insert(v.end(), more.begin(), more.end());
             return v;
         }},
        {"more values than two bytes number", manyRepeated},
        // Ids beyond four bytes, met after ten thousand that fit.
        {"ids up to 2^40", [](std::mt19937& rng) { return repeated(20000, rng); },
         "UPDATE \"Add\" SET rowid = rowid + 1099511627776 WHERE rowid > 10000;"},
        {"negative ids", [](std::mt19937& rng) { return repeated(20000, rng); },
         "UPDATE \"Add\" SET rowid = -rowid WHERE rowid % 3 = 0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        shellLines(path_, "DELETE FROM \"Add\";");
        writeAddresses(c.make(rng));
        if (c.renumber)
            shellLines(path_, c.renumber);
        const std::vector<qint64> expected = referenceOrder();
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(viewOrder(), expected);
    }
}

// A search of the sort column matches each value the view kept once: on
// more values than two bytes number, the last match is the row a scan of
// the rows in the view's order finds.
TEST_F(CollatedOrderTest, SearchesManyKeptValuesAsAScanWould)
{
    std::mt19937 rng(11);
    writeAddresses(manyRepeated(rng));
    shellLines(path_, "UPDATE \"Add\" SET Memo = rowid;");
    const std::vector<qint64> order = referenceOrder();
    // The last row in view order whose address begins with 1234: the
    // values are "<number> Elm".
    int expected = -1;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* read = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Address FROM \"Add\" WHERE rowid = ?1", -1, &read, nullptr),
                  SQLITE_OK);
        for (int i = static_cast<int>(order.size()) - 1; i >= 0 && expected < 0; --i) {
            sqlite3_bind_int64(read, 1, order[static_cast<std::size_t>(i)]);
            ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
            if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, 0))).rfind("1234", 0) == 0)
                expected = i;
            sqlite3_reset(read);
        }
        sqlite3_finalize(read);
        sqlite3_close(db);
    }
    ASSERT_GE(expected, 0);
    auto db = qel::Database::open(path_);
    qel::BookView view(*db, "Add", addressColumnNames(), "Address");
    view.moveFirst();
    ASSERT_TRUE(view.findLast("Address", "1234*"));
    EXPECT_EQ(view.position(), expected);
    EXPECT_EQ(view.currentValues()[columnIndex("Memo")].toLongLong(), order[static_cast<std::size_t>(expected)]);
}

}  // namespace
