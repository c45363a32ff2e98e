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

#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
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
// Keeps each name's share at one in a hundred, as long as the draw is even. A name added or
// dropped would change how many entries a last-name pattern finds, so the build stops instead.
static_assert(sizeof kLastNames / sizeof *kLastNames == 100);

// A few names hold letters outside ASCII (Chloé, José, Lucía), so text with characters of more
// than one byte reaches the book too.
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

// N is taken from the array itself, so a list can grow without a change here. Both ends of the
// distribution are included, hence N - 1. How the distribution maps the engine's numbers is left
// to the standard library, so one seed may give different picks on another library.
template <typename T, std::size_t N> inline const char* pick(std::mt19937_64& rng, T (&list)[N])
{
    return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// Works digit by digit so that leading zeros stay: five digits may come out as "00417", which a
// number turned into text would shorten to "417". It appends, so the string must be empty when a
// fresh value is wanted.
inline void appendDigits(std::string& s, std::mt19937_64& rng, int n)
{
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + static_cast<int>(rng() % 10));
}

// One entry's sixteen values as UTF-8, in the book's column order, written
// into values (kept between entries: a book of millions needs no allocation
// per entry).
inline void randomEntry(std::mt19937_64& rng, std::string (&values)[16])
{
    // The digits, the e-mail and the memo below are built by appending, and values 9 to 12 are
    // skipped for some entries. Without this they would carry over text from the entry before.
    for (std::string& v : values)
        v.clear();
    // The values depend on the order of the draws from rng. A draw added, removed or moved changes
    // what follows it, in this entry and in the later ones.
    const char* first = pick(rng, kFirstNames);
    const char* last = pick(rng, kLastNames);
    values[0] = first;
    values[1] = last;
    std::string& address = values[2];
    address = std::to_string(1 + rng() % 9999);
    address += ' ';
    address += pick(rng, kStreets);
    address += ' ';
    address += pick(rng, kSuffixes);
    // About one address in five gets a second line, with a CR LF break.
    if (rng() % 5 == 0)
        address += "\r\nApt " + std::to_string(1 + rng() % 40);
    // Drawn once and used twice, for the second number's digits and for its type further down, so
    // that the two agree.
    const bool second = rng() % 3 == 0;
    values[3] = pick(rng, kCities);
    values[4] = pick(rng, kStates);
    appendDigits(values[5], rng, 5);
    appendDigits(values[6], rng, 3);
    appendDigits(values[7], rng, 3);
    appendDigits(values[8], rng, 4);
    if (second) {
        appendDigits(values[9], rng, 3);
        appendDigits(values[10], rng, 3);
        appendDigits(values[11], rng, 4);
    }
    if (rng() % 4 != 0) {
        // The names in lower case without apostrophes (the names are ASCII
        // but for a few letters, which stay as they are).
        std::string& email = values[12];
        // The cast to unsigned char is required: the bytes of a letter such as é may be negative
        // as plain char, and std::tolower is undefined for negative values other than EOF.
        for (const char* p = first; *p; ++p)
            email += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        email += '.';
        for (const char* p = last; *p; ++p)
            if (*p != '\'')
                email += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        email += '@';
        email += pick(rng, kDomains);
    }
    values[13] = std::to_string(rng() % 4);
    // An entry without a second number gets the fixed type "1" and takes no draw for it.
    values[14] = second ? std::to_string(rng() % 4) : std::string("1");
    std::string& memo = values[15];
    // Zero to eleven words, so about one memo in twelve is empty. With words of at most ten
    // letters the longest memo is 11 * 10 + 10 spaces = 120 characters, within the 200 the Memo
    // column lists.
    for (int w = static_cast<int>(rng() % 12); w > 0; --w) {
        if (!memo.empty())
            memo += ' ';
        memo += pick(rng, kWords);
    }
}

// Turns an unexpected SQLite result into an exception with the connection's message. It must
// directly follow the call it checks, since a later call on db can replace that message. A step
// that should finish passes SQLITE_DONE as expected.
inline void check(sqlite3* db, int rc, int expected = SQLITE_OK)
{
    if (rc != expected)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Writes a book of n entries, created by the engine as the program does and
// filled in one transaction through one prepared statement. The file is a
// scratch file until it is complete (see bookPath): no journal, no syncs.
inline void generateBook(const QString& path, int n)
{
    auto db = qel::Database::create(path);
    db->createTable("Add", qel::bookColumns());
    sqlite3* h = db->handle();
    check(h, sqlite3_exec(h, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr));
    QStringList params;
    QStringList cols;
    for (int i = 0; i < static_cast<int>(qel::bookColumns().size()); ++i) {
        params << QStringLiteral("?%1").arg(i + 1);
        cols << '"' + qel::bookColumns()[static_cast<std::size_t>(i)].name + '"';
    }
    // Both values and the binding loop below are fixed at sixteen. A column added to the schema
    // stops the run here instead of being left unbound and stored as NULL.
    if (qel::bookColumns().size() != 16)
        throw std::runtime_error("the generator writes sixteen columns");
    const QByteArray sql =
        QStringLiteral("INSERT INTO \"Add\" (%1) VALUES (%2)").arg(cols.join(','), params.join(',')).toUtf8();
    sqlite3_stmt* insert = nullptr;
    check(h, sqlite3_prepare_v2(h, sql.constData(), -1, &insert, nullptr));
    // The seed depends on n alone, so a size gives the same book again with the same standard
    // library, and timings can be compared between runs.
    std::mt19937_64 rng(20240611u + static_cast<unsigned>(n));
    // Declared outside the loop because SQLITE_STATIC makes SQLite read these buffers in place.
    // They must stay unchanged from the bind to the end of the step; randomEntry rewrites them
    // only between rows, and all sixteen are bound again before the next step.
    std::string values[16];
    for (int row = 0; row < n; ++row) {
        randomEntry(rng, values);
        for (int i = 0; i < 16; ++i)
            sqlite3_bind_text(insert, i + 1, values[i].data(), static_cast<int>(values[i].size()), SQLITE_STATIC);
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
    // Remembers the sizes already seen to during this run, so that later calls do not touch the
    // disk.
    static std::map<int, QString> ready;
    auto it = ready.find(n);
    if (it != ready.end())
        return it->second;
    QDir().mkpath(QStringLiteral(QEL_BENCH_BOOKS_DIR));
    // The size is part of the name, and a file found there is used as it is. After a change to the
    // generator, the old books must be deleted by hand before the change shows.
    const QString path = QStringLiteral(QEL_BENCH_BOOKS_DIR "/book-%1.qel").arg(n);
    if (!QFile::exists(path)) {
        const QString part = path + ".part";
        // Clears what an interrupted run left, so that generation starts from no file.
        QFile::remove(part);
        std::fprintf(stderr, "generating %d entries ...", n);
        const auto began = std::chrono::steady_clock::now();
        generateBook(part, n);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        std::fprintf(stderr, " %.1f s\n", took.count());
        if (!QFile::rename(part, path))
            throw std::runtime_error("cannot rename the generated book");
    }
    // Reached only when the book exists under its final name; an exception above leaves the size
    // unrecorded, and the next call tries again.
    ready[n] = path;
    return path;
}

}  // namespace qel::bench
