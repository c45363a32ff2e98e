// A program saving entries is killed with SIGKILL again and again. After each
// kill the book must pass SQLite's integrity check and hold every save the
// program had confirmed. QEL_CRASH_KILLS sets how many kills (make crash-test
// runs a long series).
#include "support/books.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace qel {
namespace {

int killCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QEL_CRASH_KILLS", &ok);
    return ok && n > 0 ? n : 25;
}

TEST(CrashTest, EveryConfirmedSaveSurvivesSigkill)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("crash.qel");
    test::makeBook(path, {{{"LastName", "First"}, {"City", "0"}}});

    QRandomGenerator random(20261222);
    long long next = 1;  // the number the next saver starts at
    long long lastCity = 0;  // the last city change confirmed
    QStringList confirmedAdds;
    const int kills = killCount();
    for (int round = 0; round < kills; ++round) {
        QProcess saver;
        saver.start(QStringLiteral(QEL_CRASH_SAVER), {path, QString::number(next)});
        ASSERT_TRUE(saver.waitForStarted(10000));
        // The first confirmed save shows the saver at work; the kill then
        // falls anywhere from at once to a few dozen saves on.
        QByteArray output;
        while (!output.contains("add ") && saver.waitForReadyRead(10000))
            output += saver.readAllStandardOutput();
        ASSERT_TRUE(output.contains("add ")) << saver.readAllStandardError().toStdString();
        QThread::usleep(random.bounded(20000));
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        ASSERT_TRUE(saver.waitForFinished(10000));
        ASSERT_EQ(saver.exitStatus(), QProcess::CrashExit) << saver.readAllStandardError().toStdString();
        output += saver.readAllStandardOutput();

        const QStringList lines = QString::fromLatin1(output).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        ASSERT_EQ(lines.first(), "ready");
        for (const QString& line : lines.mid(1)) {
            const QStringList parts = line.split(' ');
            ASSERT_EQ(parts.size(), 2) << line.toStdString();
            if (parts[0] == "add") {
                confirmedAdds << "Saved " + parts[1];
                next = parts[1].toLongLong() + 1;
            } else {
                lastCity = parts[1].toLongLong();
            }
        }

        // The outside reader rolls back what the killed program left half done.
        ASSERT_EQ(test::sqliteShell(path, "PRAGMA integrity_check;"), "ok\n") << "after kill " << round + 1;
        const QStringList stored =
            test::sqliteShell(path, "SELECT LastName FROM \"Add\" WHERE LastName LIKE 'Saved %';").split('\n');
        for (const QString& name : confirmedAdds)
            ASSERT_TRUE(stored.contains(name))
                << name.toStdString() << " was confirmed but is lost, kill " << round + 1;
        // A save that had begun but was not yet confirmed may have landed too.
        const long long city =
            test::sqliteShell(path, "SELECT City FROM \"Add\" WHERE LastName = 'First';").trimmed().toLongLong();
        ASSERT_GE(city, lastCity) << "a confirmed city change is lost, kill " << round + 1;
        // Unconfirmed saves that landed count on: the next saver starts after them.
        next = std::max(next, static_cast<long long>(stored.size()) + 1);
        while (stored.contains("Saved " + QString::number(next)))
            ++next;
    }
    std::printf("%d kills while saving; %lld entries confirmed\n", kills, static_cast<long long>(confirmedAdds.size()));
}

}  // namespace
}  // namespace qel
