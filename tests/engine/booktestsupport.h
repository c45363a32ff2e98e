// Helpers for the engine tests: the address-book table as a local fixture,
// and the sqlite3 command-line shell as an outside reader and writer of the
// files under test.
#pragma once

#include "engine/bookengine.h"
#include "support/processes.h"
#include "support/qtprint.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace qel {

inline void PrintTo(EngineFailure kind, std::ostream* os)
{
    *os << failureName(kind);
}

}  // namespace qel

namespace qeltest {

inline const std::vector<qel::ColumnDef>& addressColumns()
{
    static const std::vector<qel::ColumnDef> columns{
        {"FirstName", 20}, {"LastName", 20}, {"Address", 150}, {"City", 20},  {"State", 20}, {"Zip", 10},
        {"Area1", 3},      {"Phone1", 3},    {"Lata1", 4},     {"Area2", 3},  {"Phone2", 3}, {"Lata2", 4},
        {"Email", 100},    {"HPPC1", 1},     {"HPPC2", 1},     {"Memo", 200},
    };
    return columns;
}

inline QStringList addressColumnNames()
{
    QStringList names;
    for (const auto& c : addressColumns())
        names << c.name;
    return names;
}

inline int columnIndex(const QString& name)
{
    return static_cast<int>(addressColumnNames().indexOf(name));
}

// Creates an empty address book at path and closes it.
inline void createBook(const QString& path)
{
    auto db = qel::Database::create(path);
    db->createTable("Add", addressColumns());
    db->close();
}

using ShellResult = qel::test::Finished;

// Runs SQL through the sqlite3 shell on file and waits for it.
inline ShellResult runShell(const QString& file, const QString& sql)
{
    return qel::test::runWithInput(QStringLiteral(QEL_SQLITE3_SHELL), {QStringLiteral("-batch"), file}, sql.toUtf8(),
                                   QProcessEnvironment::systemEnvironment(), 30000);
}

// Runs SQL that must succeed and returns its output lines.
inline QStringList shellLines(const QString& file, const QString& sql)
{
    const ShellResult r = runShell(file, sql);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QString()) << r.err.toStdString();
    QStringList lines = r.out.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A literal for SQL text in the shell.
inline QString sqlText(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// A sqlite3 shell kept running on a file, for holding transactions open
// while the test looks on.
class KeptShell {
public:
    explicit KeptShell(const QString& file)
    {
        shell_.start(QStringLiteral(QEL_SQLITE3_SHELL), {QStringLiteral("-batch"), file});
        started_ = shell_.waitForStarted();
    }
    ~KeptShell()
    {
        if (!started_)
            return;
        shell_.write(".quit\n");
        shell_.closeWriteChannel();
        if (!shell_.waitForFinished(10000))
            shell_.kill();
        shell_.waitForFinished(10000);
    }
    KeptShell(const KeptShell&) = delete;
    KeptShell& operator=(const KeptShell&) = delete;

    // Sends statements and returns once the shell has run them (it prints a
    // marker after them); false if it did not within a generous time.
    bool run(const QString& sql)
    {
        if (!started_)
            return false;
        const QByteArray marker = "--done-" + QByteArray::number(++serial_) + "--";
        shell_.write(sql.toUtf8() + "\nSELECT '" + marker + "';\n");
        QByteArray seen;
        while (!seen.contains(marker)) {
            if (!shell_.waitForReadyRead(10000))
                return false;
            seen += shell_.readAllStandardOutput();
        }
        errors_ += shell_.readAllStandardError();
        return true;
    }
    QString errors() { return QString::fromUtf8(errors_ + shell_.readAllStandardError()); }

private:
    QProcess shell_;
    bool started_ = false;
    int serial_ = 0;
    QByteArray errors_;
};

}  // namespace qeltest
