// The sync of a book of 10,000 entries with a folder of 10,000 cards, beside
// khard listing the same folder and the sqlite3 shell reading the same book
// (make bench):
//   bench/bench_sync [entries]
// A sync with nothing changed reads no card: it lists the folder, looks at
// each card's size and time, and reads the book.
#include "generatedbooks.h"
#include "shelltime.h"

#include "core/sync/booksync.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

using qel::bench::shellSeconds;

double seconds(const std::function<void()>& work, int runs = 3)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    return best;
}

void row(const char* work, double s, const char* note = "")
{
    std::printf("%-56s %9.4fs  %s\n", work, s, note);
    std::fflush(stdout);
}

bool sync(const QString& book, const QString& dir)
{
    const qel::SyncReport r = qel::syncBookWithFolder(book, dir);
    if (!r.ok())
        std::fprintf(stderr, "%s", qel::syncSummary(r).toLocal8Bit().constData());
    return r.ok();
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir tmp;
    qputenv("XDG_STATE_HOME", tmp.filePath("state").toLocal8Bit());
    const QString book = tmp.filePath("book.qel");
    const QString dir = tmp.filePath("cards");
    QFile::copy(qel::bench::bookPath(n), book);
    QDir().mkpath(dir);

    std::printf("\n%d entries\n%-56s %10s\n", n, "Work", "Time");
    row("first sync: every entry written as a card", seconds([&] { sync(book, dir); }, 1));
    row("sync with nothing changed", seconds([&] { sync(book, dir); }));
    row("sqlite3 shell: every row of the book", shellSeconds(book, QStringLiteral("SELECT * FROM \"Add\"")),
        "the same book, read whole");

    // khard on the same folder, with a configuration of its own.
    const QString config = tmp.filePath("khard.conf");
    QFile c(config);
    c.open(QIODevice::WriteOnly);
    c.write(("[addressbooks]\n[[bench]]\npath = " + dir
             + "/\n\n[general]\ndefault_action = list\n"
               "editor = /bin/true\nmerge_editor = /bin/true\n")
                .toUtf8());
    c.close();
    bool khard = true;
    const double listed = seconds([&] {
        QProcess p;
        p.start(QStringLiteral("khard"), {QStringLiteral("-c"), config, QStringLiteral("list")});
        khard = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        p.readAllStandardOutput();
    });
    if (khard)
        row("khard list: every card of the same folder", listed, "reads and parses each card");
    else
        std::printf("%-56s %10s\n", "khard list: every card of the same folder", "(khard failed or is missing)");

    // One card changed by another program: read, mapped and taken.
    const QStringList cards = QDir(dir).entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
    int changed = 0;
    row("sync with one card changed", seconds([&] {
            QFile f(dir + "/" + cards.value(0));
            f.open(QIODevice::ReadWrite);
            QByteArray bytes = f.readAll();
            bytes.replace("END:VCARD", "NOTE:changed " + QByteArray::number(++changed) + "\r\nEND:VCARD");
            f.resize(0);
            f.write(bytes);
            f.close();
            sync(book, dir);
        }));
    return 0;
}
