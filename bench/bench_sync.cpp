// "qeladdress sync" of a book of 10,000 entries with a folder of cards, each
// run as the command on its own, beside khard listing the same folder and
// the sqlite3 shell reading the same book (make bench):
//   bench/bench_sync [entries]
// A sync with nothing changed reads no card: it lists the folder, looks at
// each card's size and time, and reads the book. Each row gives the seconds
// of the command from start to exit (the shell's: of its statement, as the
// shell times it) and its peak resident size.
#include "childstart.h"
#include "generatedbooks.h"
#include "shelltime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using qel::bench::shellSeconds;

struct Run {
    double seconds = -1;
    double peakMb = -1;
    bool ok = false;
};

// A command run to its end, its output going nowhere. Its peak is the
// kernel's account of the child (wait4): the larger of this small process's
// pages before the exec and the command's own.
Run runCommand(const std::vector<std::string>& args)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    const pid_t child = qel::bench::startQuiet(args, true);
    if (child < 0)
        return run;
    int status = 0;
    struct rusage usage { };
    if (::wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The quickest of the runs, and the highest peak; before, when given, runs
// before each.
Run best(const std::vector<std::string>& args, int runs = 3, const std::function<void(int)>& before = {})
{
    Run b;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before(i);
        const Run r = runCommand(args);
        b.seconds = b.seconds < 0 ? r.seconds : std::min(b.seconds, r.seconds);
        b.peakMb = std::max(b.peakMb, r.peakMb);
        b.ok = (i == 0 || b.ok) && r.ok;
    }
    return b;
}

void row(const char* work, const Run& r, const char* note = "")
{
    if (!r.ok)
        std::printf("%-58s %10s  %s\n", work, "(failed or missing)", note);
    else
        std::printf("%-58s %9.4fs %7.1f MB  %s\n", work, r.seconds, r.peakMb, note);
    std::fflush(stdout);
}

// The card with a note added, as another program changes it.
void changeCard(const QString& path, const QByteArray& note)
{
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    QByteArray bytes = f.readAll();
    bytes.replace("END:VCARD", "NOTE:" + note + "\r\nEND:VCARD");
    f.resize(0);
    f.write(bytes);
}

bool execSql(const QString& book, const char* sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(book).constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir tmp;
    qputenv("XDG_STATE_HOME", tmp.filePath("state").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString book = tmp.filePath("book.qel");
    const QString dir = tmp.filePath("cards");
    QFile::copy(qel::bench::bookPath(n), book);
    QDir().mkpath(dir);
    const std::vector<std::string> sync = {QEL_PROGRAM, "sync", book.toStdString(), dir.toStdString()};

    std::printf("\n%d entries\n%-58s %10s %10s\n", n, "Work", "Time", "Peak");
    row("first sync: every entry written as a card", best(sync, 1));
    row("sync with nothing changed", best(sync));
    Run shell = best({"sqlite3", "-batch", book.toStdString(), "SELECT * FROM \"Add\""});
    shell.seconds = shellSeconds(book, QStringLiteral("SELECT * FROM \"Add\""));
    row("sqlite3 shell: every row of the book", shell, "the same book, read whole");

    // khard on the same folder, with a configuration of its own.
    const QString config = tmp.filePath("khard.conf");
    QFile c(config);
    c.open(QIODevice::WriteOnly);
    c.write(("[addressbooks]\n[[bench]]\npath = " + dir
             + "/\n\n[general]\ndefault_action = list\n"
               "editor = /bin/true\nmerge_editor = /bin/true\n")
                .toUtf8());
    c.close();
    row("khard list: every card of the same folder", best({"khard", "-c", config.toStdString(), "list"}),
        "reads and parses each card");

    // One card changed by another program: read, mapped and taken.
    const QStringList cards = QDir(dir).entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
    row("sync with one card changed",
        best(sync, 3, [&](int i) { changeCard(dir + "/" + cards.value(0), "changed " + QByteArray::number(i)); }));

    // One in a hundred cards changed in the folder, another one in a hundred
    // entries in the book.
    for (qsizetype i = 50; i < cards.size(); i += 100)
        changeCard(dir + "/" + cards[i], "changed here");
    const bool edited = execSql(book, "UPDATE \"Add\" SET City = 'Elsewhere' WHERE rowid % 100 = 0");
    Run both = runCommand(sync);
    both.ok = both.ok && edited;
    row("sync with 1% of cards and 1% of entries changed", both);
    return 0;
}
