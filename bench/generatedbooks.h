// Generated books for the benchmarks: random but plausible entries in all
// sixteen columns, made once per size and kept in the build folder.
#pragma once

#include "core/book/bookschema.h"
#include "engine/bookengine.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

namespace qel::bench {

// One hundred last names, exactly one beginning with Q: the pattern "Q*"
// then matches about 1% of the entries.
const char* const kLastNames[] = {
    "Abbott",     "Adler",    "Alvarez",  "Andersen",  "Ashby",    "Baker",   "Barnes",   "Becker",   "Bellamy",
    "Bishop",     "Brennan",  "Brooks",   "Burke",     "Caldwell", "Carver",  "Castillo", "Chandler", "Cho",
    "Collins",    "Cortez",   "Crawford", "Dalton",    "Davies",   "Delgado", "Dixon",    "Doyle",    "Dubois",
    "Duncan",     "Eastman",  "Ellis",    "Emerson",   "Farrell",  "Fischer", "Fleming",  "Foster",   "Garcia",
    "Gibson",     "Gonzalez", "Graham",   "Griffin",   "Hale",     "Hammond", "Harper",   "Hayes",    "Hoffmann",
    "Holland",    "Hughes",   "Ingram",   "Jacobs",    "Jensen",   "Kaplan",  "Keller",   "Kennedy",  "Kowalski",
    "Lambert",    "Larsen",   "Lawson",   "Lindqvist", "Lopez",    "MacLeod", "Marsh",    "Martínez", "McCarthy",
    "Meyer",      "Monroe",   "Morales",  "Murphy",    "Nakamura", "Nash",    "Nguyen",   "Novak",    "O'Brien",
    "Olsen",      "Ortiz",    "Parker",   "Patel",     "Perry",    "Porter",  "Quinlan",  "Ramirez",  "Reed",
    "Reyes",      "Rhodes",   "Russo",    "Sanders",   "Schmidt",  "Shaw",    "Silva",    "Sullivan", "Tanaka",
    "Thornton",   "Turner",   "Vasquez",  "Vogel",     "Walsh",    "Weber",   "Whitaker", "Yamamoto", "Young",
    "Zimmermann",
};
static_assert(sizeof kLastNames / sizeof *kLastNames == 100);

const char* const kFirstNames[] = {
    "Ada",   "Alan",    "Alice", "Amir",  "Anna",  "Ben",    "Carla", "Chen",   "Chloé", "Dan",   "Dmitri",
    "Elena", "Emma",    "Ethan", "Farah", "Grace", "Hannah", "Ian",   "Ingrid", "Jack",  "Jana",  "José",
    "Kai",   "Laura",   "Leo",   "Lucía", "Maya",  "Mike",   "Nina",  "Noah",   "Olga",  "Omar",  "Paul",
    "Priya", "Quentin", "Rosa",  "Sam",   "Sofia", "Tom",    "Uma",   "Vera",   "Will",  "Yusuf", "Zoe",
};

const char* const kStreets[] = {"Oak",  "Maple", "Cedar",  "Elm",  "Pine",  "Birch", "Walnut", "Lake",
                                "Hill", "Main",  "Church", "Mill", "River", "Park",  "Sunset", "Highland"};
const char* const kSuffixes[] = {"Street", "Avenue", "Road", "Lane", "Drive", "Court", "Way", "Boulevard"};
const char* const kCities[] = {"Springfield", "Riverton", "Fairview",   "Greenville", "Madison", "Salem",
                               "Georgetown",  "Clinton",  "Franklin",   "Bristol",    "Ashland", "Milton",
                               "Oxford",      "Dayton",   "Burlington", "Lexington"};
const char* const kStates[] = {"AL", "AZ", "CA", "CO", "FL", "GA", "IL", "MA", "MI", "MN",
                               "NC", "NY", "OH", "OR", "PA", "TX", "VA", "WA", "WI"};
const char* const kDomains[] = {"example.com", "mail.example.org", "post.example.net", "example.edu"};
const char* const kWords[] = {"call",  "after",      "six",     "birthday", "in",    "May",       "met",  "at",
                              "the",   "conference", "prefers", "email",    "old",   "neighbour", "owes", "me",
                              "lunch", "dentist",    "cousin",  "of",       "Sarah", "plumber",   "good", "work"};

template <typename T, std::size_t N> inline const char* pick(std::mt19937_64& rng, T (&list)[N])
{
    return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

inline QString digits(std::mt19937_64& rng, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar('0' + static_cast<int>(rng() % 10));
    return s;
}

inline QStringList randomEntry(std::mt19937_64& rng)
{
    const QString first = QString::fromUtf8(pick(rng, kFirstNames));
    const QString last = QString::fromUtf8(pick(rng, kLastNames));
    QString address = QStringLiteral("%1 %2 %3")
                          .arg(1 + rng() % 9999)
                          .arg(QString::fromUtf8(pick(rng, kStreets)), QString::fromUtf8(pick(rng, kSuffixes)));
    if (rng() % 5 == 0)
        address += QStringLiteral("\r\nApt %1").arg(1 + rng() % 40);
    const bool second = rng() % 3 == 0;
    QString memo;
    for (int w = static_cast<int>(rng() % 12); w > 0; --w)
        memo += (memo.isEmpty() ? QString() : QStringLiteral(" ")) + QString::fromUtf8(pick(rng, kWords));
    QString email = first.toLower() + '.' + last.toLower();
    email.remove('\'');
    email += '@' + QString::fromUtf8(pick(rng, kDomains));
    return {first,
            last,
            address,
            QString::fromUtf8(pick(rng, kCities)),
            QString::fromUtf8(pick(rng, kStates)),
            digits(rng, 5),
            digits(rng, 3),
            digits(rng, 3),
            digits(rng, 4),
            second ? digits(rng, 3) : QString(),
            second ? digits(rng, 3) : QString(),
            second ? digits(rng, 4) : QString(),
            rng() % 4 == 0 ? QString() : email,
            QString::number(rng() % 4),
            second ? QString::number(rng() % 4) : QStringLiteral("1"),
            memo};
}

inline void check(sqlite3* db, int rc, int expected = SQLITE_OK)
{
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Writes a book of n entries, created by the engine as the program does and
// filled in one transaction.
inline void generateBook(const QString& path, int n)
{
    auto db = qel::Database::create(path);
    db->createTable("Add", qel::bookColumns());
    sqlite3* h = db->handle();
    check(h, sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr));
    QStringList params;
    QStringList cols;
    for (int i = 0; i < static_cast<int>(qel::bookColumns().size()); ++i) {
        params << QStringLiteral("?%1").arg(i + 1);
        cols << '"' + qel::bookColumns()[static_cast<std::size_t>(i)].name + '"';
    }
    const QByteArray sql =
        QStringLiteral("INSERT INTO \"Add\" (%1) VALUES (%2)").arg(cols.join(','), params.join(',')).toUtf8();
    sqlite3_stmt* insert = nullptr;
    check(h, sqlite3_prepare_v2(h, sql.constData(), -1, &insert, nullptr));
    std::mt19937_64 rng(20240611u + static_cast<unsigned>(n));
    for (int row = 0; row < n; ++row) {
        const QStringList values = randomEntry(rng);
        std::vector<QByteArray> keep;
        for (int i = 0; i < values.size(); ++i) {
            keep.push_back(values[i].toUtf8());
            sqlite3_bind_text(insert, i + 1, keep.back().constData(), static_cast<int>(keep.back().size()),
                              SQLITE_STATIC);
        }
        check(h, sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(h, sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr));
}

// The book of n entries, generated on first use. A half-written book from an
// interrupted run never takes the final name.
inline QString bookPath(int n)
{
    static std::map<int, QString> ready;
    auto it = ready.find(n);
    if (it != ready.end())
        return it->second;
    QDir().mkpath(QStringLiteral(QEL_BENCH_BOOKS_DIR));
    const QString path = QStringLiteral(QEL_BENCH_BOOKS_DIR "/book-%1.qel").arg(n);
    if (!QFile::exists(path)) {
        const QString part = path + ".part";
        QFile::remove(part);
        std::fprintf(stderr, "generating %d entries ...\n", n);
        generateBook(part, n);
        if (!QFile::rename(part, path))
            throw std::runtime_error("cannot rename the generated book");
    }
    ready[n] = path;
    return path;
}

}  // namespace qel::bench
