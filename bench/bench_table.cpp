// The speed table: each piece of work on generated books of 10,000, 100,000
// and 1,000,000 entries (10,000,000 when asked for), timed in the program
// and, on the same file in the same run, in the sqlite3 shell doing the same
// work, in turns. Prints the program's figure, the shell's, their ratio and
// the goal for that ratio; and the program's peak memory where it has a goal.
//
//   bench/bench_table [entries ...]     (default: 10000 100000 1000000)
//
// BENCH_ONLY=search runs only the rows of that kind: open, sort, search,
// copy, start, export or import; BENCH_ONLY=search,copy runs two kinds.
//
// Searches and the whole-book copy run through the real main window on the
// offscreen platform; message boxes go to the test double, which records them.
#include "childstart.h"
#include "generatedbooks.h"
#include "shelltime.h"

#include "app/app.h"
#include "core/prefs/settings.h"
#include "gui/commands/bookfiles.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/startupwindow.h"
#include "support/fakes.h"
#include "support/mainui.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = QElapsedTimer;

double secondsOf(const Clock& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// A figure of several runs: their median, and how far apart they lay.
struct Figure {
    double median = -1;
    double spread = 0;  // the slowest less the quickest, over the median
};

Figure figureOf(std::vector<double> runs)
{
    Figure f;
    if (runs.empty() || *std::min_element(runs.begin(), runs.end()) < 0)
        return f;
    std::sort(runs.begin(), runs.end());
    const std::size_t n = runs.size();
    f.median = n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
    f.spread = f.median > 0 ? (runs.back() - runs.front()) / f.median : 0;
    return f;
}

// Both sides of a row, each a figure per piece of work.
struct Timing {
    Figure program;
    Figure shell;
    int runs = 0;
    int repeat = 1;  // pieces of work in each run, as many on both sides
};

// One run of the shell doing the work repeat times: seconds per piece, -1
// when it failed.
using ShellRun = std::function<double(int repeat)>;

ShellRun shellWork(const QString& path, const QString& sql, const QByteArray& settings = {})
{
    return [=](int repeat) { return qel::bench::shellRunSeconds(path, sql, settings, repeat); };
}

// A run shorter than this is a few steps of the shell's millisecond timer.
constexpr double kShortRun = 0.05;

// The program's work and the shell's in turns on the same book, the program
// first: five runs of each, three when a run takes seconds; the medians
// count. A first run of each tells whether a piece of work is short; then
// every run repeats it until the run is long enough (as many times on both
// sides, and that first run is only a warm-up). prepare comes before each
// piece of the program's work, untimed.
Timing timeBoth(const std::function<void()>& prepare, const std::function<void()>& work, const ShellRun& shell)
{
    double prepareSeconds = 0;
    const auto programRun = [&](int repeat) {
        double worked = 0;
        double prepared = 0;
        for (int i = 0; i < repeat; ++i) {
            Clock clock;
            clock.start();
            prepare();
            prepared += secondsOf(clock);
            clock.restart();
            work();
            worked += secondsOf(clock);
        }
        prepareSeconds = prepared / repeat;
        return worked / repeat;
    };
    Timing t;
    std::vector<double> program{programRun(1)};
    std::vector<double> shellRuns{shell(1)};
    const double once = program[0] + prepareSeconds;
    const double shellOnce = shellRuns[0];
    const double quicker = std::max(std::min(program[0], shellOnce), 1e-4);
    if (quicker < kShortRun && shellOnce >= 0) {
        // A run of either side stays within seconds, whatever the
        // program's preparing costs.
        const int wanted = static_cast<int>(std::ceil(kShortRun / quicker));
        const int affordable = static_cast<int>(3.0 / std::max({once, shellOnce, 1e-6}));
        t.repeat = std::clamp(std::min(wanted, affordable), 1, 1000);
    }
    if (t.repeat > 1) {
        program.clear();
        shellRuns.clear();
    }
    t.runs = std::max(once, shellOnce) * t.repeat > 2.0 ? 3 : 5;
    while (static_cast<int>(program.size()) < t.runs) {
        program.push_back(programRun(t.repeat));
        shellRuns.push_back(shell(t.repeat));
    }
    t.program = figureOf(program);
    t.shell = figureOf(shellRuns);
    return t;
}

// Kilobytes of one line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

// Starts a new peak: the peak resident size becomes the present size.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double residentMb()
{
    malloc_trim(0);
    return static_cast<double>(statusKb("VmRSS")) / 1024.0;
}

void printHeader()
{
    std::printf("%-52s %10s %10s %9s %7s %8s %9s  %s\n", "Work (median per piece)", "Program", "Shell", "Ratio", "Goal",
                "Runs", "Spread", "Note");
}

// Runs: runs of each side times the pieces of work in a run. Spread: of the
// program's runs, then the shell's.
void printRow(const QString& work, const Timing& t, double goal, const QString& note = {})
{
    const double program = t.program.median;
    const double shell = t.shell.median;
    const double ratio = shell > 0 && program >= 0 ? program / shell : 0;
    const QByteArray runs = QByteArray::number(t.runs) + 'x' + QByteArray::number(t.repeat);
    const QByteArray spread = QByteArray::number(qRound(t.program.spread * 100)) + "%/"
        + QByteArray::number(qRound(t.shell.spread * 100)) + '%';
    const bool met = program >= 0 && shell > 0 && ratio <= goal;
    // A side that failed has no figure.
    const auto figure = [](double seconds) {
        return seconds < 0 ? QByteArray("failed") : QByteArray::number(seconds, 'f', 4) + 's';
    };
    std::printf("%-52s %10s %10s %8.2fx %6.2fx %8s %9s  %s%s\n", work.toLocal8Bit().constData(),
                figure(program).constData(), figure(shell).constData(), ratio, goal, runs.constData(),
                spread.constData(), met ? "met" : "MISSED",
                note.isEmpty() ? "" : ("; " + note).toLocal8Bit().constData());
    std::fflush(stdout);
}

void printMemory(const QString& work, const QString& figure, const QString& goal, bool met)
{
    std::printf("%-52s %s (goal %s) %s\n", work.toLocal8Bit().constData(), figure.toLocal8Bit().constData(),
                goal.toLocal8Bit().constData(), met ? "met" : "MISSED");
    std::fflush(stdout);
}

const QString kSortedIds = QStringLiteral("SELECT rowid FROM \"Add\" ORDER BY %1 COLLATE NOCASE");

void sortRows(const QString& path)
{
    for (const char* column : {"LastName", "Address"}) {
        const QString c = QLatin1String(column);
        int count = 0;
        const Timing program = timeBoth([] {},
                                        [&] {
                                            auto db = qel::Database::open(path);
                                            qel::BookView view(*db, QStringLiteral("Add"), qel::bookColumnNames(), c);
                                            count = view.count();
                                        },
                                        shellWork(path, kSortedIds.arg(c)));
        printRow(QStringLiteral("Open the sorted view (%1)").arg(c), program, c == "LastName" ? 0.75 : 1.0,
                 QStringLiteral("%1 entries").arg(count));
    }
}

// The pass under the Search button alone: from the first entry to the last
// match after it.
int lastMatch(qel::BookView& view, const QString& column, const QString& pattern)
{
    view.moveFirst();
    view.findLast(column, pattern);
    return view.position();
}

// A view sorted by the searched column keeps that column's values and
// matches each distinct one once; sorted by another, the search scans the
// table.
void enginePassRows(const QString& path)
{
    auto db = qel::Database::open(path);
    for (const char* sort : {"LastName", "FirstName"}) {
        std::unique_ptr<qel::BookView> fresh;
        int position = -1;
        const Timing program = timeBoth(
            [&] {
                // A freshly opened view each time: nothing is left over from
                // a search before.
                fresh.reset();
                fresh = std::make_unique<qel::BookView>(*db, QStringLiteral("Add"), qel::bookColumnNames(),
                                                        QLatin1String(sort));
            },
            [&] { position = lastMatch(*fresh, QStringLiteral("LastName"), QStringLiteral("Q*")); },
            shellWork(path, QStringLiteral("SELECT count(*) FROM \"Add\" WHERE LastName LIKE 'q%'")));
        printRow(QStringLiteral("Engine's find pass alone, Q*, sorted by %1").arg(QLatin1String(sort)), program, 1.0,
                 QStringLiteral("ends on entry %1").arg(position + 1));
    }
}

struct Window {
    qel::test::FakeDialogs dialogs;
    qel::test::FakeHelpViewer help;
    qel::App app{{&dialogs, &help, QCoreApplication::applicationDirPath()}};
    qel::MainWindow& main = app.mainWindow();
    qel::test::MainControls ui{main};
};

QString shownName(const qel::test::MainControls& ui)
{
    return ui.FldLastName->text() + QStringLiteral(", ") + ui.FldFirstName->text();
}

void searchRows(Window& w, const QString& path)
{
    struct Case {
        const char* pattern;
        const char* like;
        const char* sort;
    };
    for (const Case& c : {Case{"Q*", "q%", "LastName"}, Case{"A*", "a%", "LastName"}, Case{"*", "%", "LastName"},
                          Case{"Q*", "q%", "FirstName"}}) {
        const QString pattern = QLatin1String(c.pattern);
        const QString sort = QLatin1String(c.sort);
        QString message;
        const ShellRun shell = shellWork(
            path, QStringLiteral("SELECT count(*) FROM \"Add\" WHERE LastName LIKE '%1'").arg(QLatin1String(c.like)));
        const Timing program = timeBoth(
            [&] {
                // Each search on a book just opened, so nothing found before
                // helps; the search column is Last Name.
                w.main.bookFiles().OpenBook(path, sort);
                w.ui.Combo1->setCurrentIndex(1);
                w.ui.fldSearchBox->setText(pattern);
                w.dialogs.boxes.clear();
                QCoreApplication::processEvents();
            },
            [&] {
                w.ui.SearchBut->click();
                QCoreApplication::processEvents();
            },
            shell);
        if (!w.dialogs.boxes.empty())
            message = w.dialogs.boxes.back().text;
        printRow(QStringLiteral("Search button, %1%2")
                     .arg(pattern, sort == "LastName" ? QString() : QStringLiteral(", sorted by ") + sort),
                 program, 1.0, QStringLiteral("ends on %1, \"%2\"").arg(shownName(w.ui), message));
    }
}

// Searches of columns the book is not sorted by: the first after opening
// scans the column (and learns its values where they repeat); a search
// again on the unchanged book uses what the first learnt.
void otherColumnSearchRows(Window& w, const QString& path)
{
    struct Case {
        int criterion;  // in the Criteria list
        const char* column;
        const char* pattern;
        const char* like;
        double againGoal;  // a column of mostly distinct values is scanned each time
    };
    for (const Case& c : {Case{3, "City", "Z*", "z%", 0.2}, Case{3, "City", "S*", "s%", 0.2},
                          Case{6, "Memo", "*dentist*", "%dentist%", 1.0}}) {
        const QString pattern = QLatin1String(c.pattern);
        const auto prepare = [&] {
            w.ui.Combo1->setCurrentIndex(c.criterion);
            w.ui.fldSearchBox->setText(pattern);
            w.dialogs.boxes.clear();
            QCoreApplication::processEvents();
        };
        const auto click = [&] {
            w.ui.SearchBut->click();
            QCoreApplication::processEvents();
        };
        const ShellRun shell = shellWork(path,
                                         QStringLiteral("SELECT count(*) FROM \"Add\" WHERE %1 LIKE '%2'")
                                             .arg(QLatin1String(c.column), QLatin1String(c.like)));
        const Timing first = timeBoth(
            [&] {
                w.main.bookFiles().OpenBook(path, QStringLiteral("LastName"));
                prepare();
            },
            click, shell);
        const QString shown = shownName(w.ui);
        const Timing again = timeBoth(prepare, click, shell);
        const QString name = QStringLiteral("Search %1 %2, sorted by LastName").arg(QLatin1String(c.column), pattern);
        printRow(name + QStringLiteral(", first"), first, 1.0, QStringLiteral("ends on %1").arg(shown));
        printRow(name + QStringLiteral(", again"), again, c.againGoal);
    }
}

void copyRows(Window& w, const QString& path)
{
    w.main.bookFiles().OpenBook(path, QStringLiteral("LastName"));
    // The hand-over: on an X display (xcb) another program, xclip, reads the
    // whole text while this program serves it; offscreen, this process reads
    // it back from the clipboard.
    const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    qint64 read = -1;  // characters read back offscreen, the bytes xclip read on X
    // xclip reads the clipboard, its output thrown away or counted; the
    // event loop runs meanwhile, as it must for this program to serve it.
    const auto xclip = [](bool count) {
        QProcess reader;
        QEventLoop loop;
        QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&reader, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        const QStringList args = {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
        if (count) {
            reader.start(QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("xclip %1 | wc -c").arg(args.join(QLatin1Char(' ')))});
        } else {
            reader.setStandardOutputFile(QProcess::nullDevice());
            reader.start(QStringLiteral("xclip"), args);
        }
        loop.exec();
        return reader.readAllStandardOutput().trimmed().toLongLong();
    };
    double peakAbove = 0;
    double peakInAll = 0;
    const ShellRun shell = shellWork(path,
                                     QStringLiteral("SELECT LastName, FirstName, Address, City, State, Zip, "
                                                    "HPPC1, Area1, Phone1, Lata1, HPPC2, Area2, Phone2, Lata2 "
                                                    "FROM \"Add\" ORDER BY LastName COLLATE NOCASE"));
    const Timing program = timeBoth(
        [&] {
            QGuiApplication::clipboard()->clear();
            QCoreApplication::processEvents();
            malloc_trim(0);
            resetPeak();
        },
        [&] {
            const long before = statusKb("VmRSS");
            w.ui.menu24->trigger();
            const long peak = statusKb("VmHWM");
            peakAbove = static_cast<double>(peak - before) / 1024.0;
            peakInAll = static_cast<double>(peak) / 1024.0;
            // The hand-over: a reader takes the text (xclip on X, which adds
            // the transfer; in this process on the offscreen platform).
            if (!onX) {
                read = QGuiApplication::clipboard()->text().size();
                return;
            }
            xclip(false);
        },
        shell);
    const qsizetype characters = QGuiApplication::clipboard()->text().size();
    const qsizetype bytes = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).size();
    // What xclip read, counted once more outside the time.
    if (onX)
        read = xclip(true);
    printRow(QStringLiteral("Copy All Records To > Clipboard, and read"), program, 1.0,
             onX ? QStringLiteral("%1 characters; xclip read %2 of %3 bytes").arg(characters).arg(read).arg(bytes)
                 : QStringLiteral("%1 characters, read back in this process (offscreen)").arg(read));
    const double textMb = static_cast<double>(characters) * 2 / (1024.0 * 1024.0);
    const double times = textMb > 0 ? peakAbove / textMb : 0;
    printMemory(QStringLiteral("Peak memory of that copy above the open book"),
                QStringLiteral("+%1 MB for a %2 MB text: %3x the text (peak %4 MB in all, VmHWM of this process)")
                    .arg(peakAbove, 0, 'f', 1)
                    .arg(textMb, 0, 'f', 1)
                    .arg(times, 0, 'f', 2)
                    .arg(peakInAll, 0, 'f', 1),
                QStringLiteral("<= 1.1x"), times <= 1.1);
    QGuiApplication::clipboard()->clear();
}

void openMemoryRow(Window& w, const QString& path, const QString& emptyBook)
{
    w.main.bookFiles().OpenBook(emptyBook, QStringLiteral("LastName"));
    QCoreApplication::processEvents();
    const double empty = residentMb();
    w.main.bookFiles().OpenBook(path, QStringLiteral("LastName"));
    QCoreApplication::processEvents();
    const double open = residentMb();
    printMemory(QStringLiteral("Memory with the book open, above an empty book"),
                QStringLiteral("+%1 MB").arg(open - empty, 0, 'f', 1), QStringLiteral("<= 100 MB"),
                open - empty <= 100);
}

// Preferences in folder that make the program open this book at its start.
bool writeStartPreferences(const QString& folder, const QString& book)
{
    qel::Settings settings = qel::firstRunSettings(QStringLiteral("Bench Mark"));
    settings[qel::FStart] = QStringLiteral("2");
    settings[qel::FFile] = book;
    if (const auto failure = qel::savePreferences(folder, settings)) {
        std::fprintf(stderr, "cannot write the preferences: %s\n", failure->toLocal8Bit().constData());
        return false;
    }
    return true;
}

// The program started with this book as its default book: from the start
// until the main window shows the book's first entry.
void startRow(const QString& path, int entries)
{
    QTemporaryDir programDir;
    if (!writeStartPreferences(programDir.path(), path))
        return;
    QString shown;
    const Timing program = timeBoth([] {},
                                    [&] {
                                        qel::test::FakeDialogs dialogs;
                                        qel::test::FakeHelpViewer help;
                                        qel::App app({&dialogs, &help, programDir.path()});
                                        app.start();
                                        app.startUpWindow().cool();
                                        QCoreApplication::processEvents();
                                        shown = shownName(qel::test::MainControls(app.mainWindow()));
                                        if (!dialogs.boxes.empty())
                                            shown = dialogs.boxes.front().text;
                                    },
                                    shellWork(path, kSortedIds.arg(QStringLiteral("LastName"))));
    // The goal is set for the largest book; a small one is about the window.
    printRow(QStringLiteral("Start with it as the default book"), program, 1.2,
             QStringLiteral("shows %1%2")
                 .arg(shown, entries < 1000000 ? QStringLiteral(" (goal for 1,000,000)") : QString()));
}

// The program run on its own: the seconds from its start to its end, and
// its peak resident size (VmHWM), read while it runs. The kernel's own
// account of a child (wait4) would count the pages it shared with this large
// process before its exec.
struct ChildRun {
    double seconds = -1;
    double peakMb = -1;
    double residentMb = -1;  // at the end, when it was stopped
    int status = -1;
    QString lastError;  // the last line it wrote to its standard error
};

// Kilobytes of one line of a process's status ("VmRSS", "VmHWM").
long childStatusKb(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

// The processor time a process has used, in clock ticks.
long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the name (which may hold spaces) from the third on;
    // user and system time are the 14th and 15th.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int n = 3; fields >> field; ++n) {
        if (n == 14)
            utime = std::stol(field);
        if (n == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

// Whether the process has this file open.
bool holdsFile(pid_t pid, const QString& file)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (!dir)
        return false;
    const QByteArray wanted = QFile::encodeName(file);
    bool held = false;
    while (const dirent* fd = ::readdir(dir)) {
        char target[4096];
        const ssize_t length = ::readlink((fds + '/' + fd->d_name).c_str(), target, sizeof target);
        if (length > 0 && QByteArray(target, static_cast<int>(length)) == wanted) {
            held = true;
            break;
        }
    }
    ::closedir(dir);
    return held;
}

// stop, when given, is asked at every look at the running program; when it
// answers true the program is stopped there.
ChildRun runChild(const std::vector<std::string>& args, const std::function<bool(pid_t)>& stop = {})
{
    ChildRun run;
    // Its messages go to a file: a pipe that nobody reads while it runs
    // could fill and stop it.
    QTemporaryFile errors;
    if (!errors.open())
        return run;
    Clock clock;
    clock.start();
    const pid_t child = qel::bench::startQuiet(args, false, errors.handle());
    if (child < 0)
        return run;
    long peak = -1;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0)
            return run;
        // Once the program runs (its own name in /proc), its peak only grows.
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "qeladdress") {
            peak = std::max(peak, childStatusKb(child, "VmHWM"));
            if (stop && stop(child)) {
                peak = std::max(peak, childStatusKb(child, "VmHWM"));
                run.residentMb = static_cast<double>(childStatusKb(child, "VmRSS")) / 1024.0;
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
        }
        ::usleep(2000);
    }
    run.seconds = secondsOf(clock);
    run.peakMb = static_cast<double>(peak) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    errors.seek(0);
    const QStringList lines = QString::fromUtf8(errors.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        run.lastError = lines.back();
    return run;
}

QString failure(const ChildRun& run)
{
    return QStringLiteral("exit status %1: %2").arg(run.status).arg(run.lastError);
}

// "qeladdress export" of the whole book to /dev/null beside the shell
// writing the same rows in the same order there; then the peak memory of
// the export above the open book: above the same export of an empty book
// (the program's own libraries), less what the open book itself takes (its
// sorted view, measured here in this process).
void exportRows(const QString& path, const QString& emptyBook, int entries)
{
    const std::string program = QEL_PROGRAM;
    const QByteArray shellSettings = ".mode csv\n.headers on\n";
    const QString sql = QStringLiteral("SELECT * FROM \"Add\" ORDER BY LastName COLLATE NOCASE");
    double openBook = 0;
    {
        const double before = residentMb();
        auto db = qel::Database::openForReading(path);
        const qel::BookView view(*db, QStringLiteral("Add"), qel::bookColumnNames(), QStringLiteral("LastName"));
        openBook = residentMb() - before;
    }
    for (const char* format : {"csv", "vcard"}) {
        ChildRun last;
        double peak = -1;
        Timing t =
            timeBoth([] {},
                     [&] {
                         last = runChild({program, "export", "--format", format, path.toStdString(), "/dev/null"});
                         peak = std::max(peak, last.peakMb);
                     },
                     shellWork(path, sql, shellSettings));
        const ChildRun empty = runChild({program, "export", "--format", format, emptyBook.toStdString(), "/dev/null"});
        const bool csv = QByteArray(format) == "csv";
        if (last.status != 0)
            t.program.median = -1;
        printRow(QStringLiteral("Export %1 to /dev/null (qeladdress export)").arg(csv ? "CSV" : "vCard"), t,
                 csv ? 1.0 : 1.5, last.status == 0 ? QStringLiteral("shell: -csv of the same rows") : failure(last));
        const double above = peak - empty.peakMb - openBook;
        printMemory(QStringLiteral("Peak memory of that export above the open book"),
                    QStringLiteral("+%1 MB (%2 MB in all; %3 MB with an empty book, %4 MB the open book)")
                        .arg(above, 0, 'f', 1)
                        .arg(peak, 0, 'f', 1)
                        .arg(empty.peakMb, 0, 'f', 1)
                        .arg(openBook, 0, 'f', 1),
                    entries < 1000000 ? QStringLiteral("<= 64 MB, set for 1,000,000") : QStringLiteral("<= 64 MB"),
                    above <= 64);
    }
}

// The book as a CSV file written by the program's own export, made once and
// kept beside the book.
QString exportedCsv(const QString& book)
{
    const QString csv = book.chopped(4) + QStringLiteral(".csv");
    if (QFile::exists(csv))
        return csv;
    const QString part = csv + QStringLiteral(".part");
    const ChildRun r = runChild({QEL_PROGRAM, "export", "--format", "csv", book.toStdString(), part.toStdString()});
    if (r.status != 0 || !QFile::rename(part, csv)) {
        QFile::remove(part);
        return {};
    }
    return csv;
}

// "qeladdress import" of the book's own CSV export into a new book, beside
// the shell's ".import --csv" of the same file into a new database (which
// makes its table from the header). Both are whole processes, timed from
// start to end.
void importRows(const QString& path, const QString& emptyBook, const QString& scratch)
{
    const QString csv = exportedCsv(path);
    const QString emptyCsv = exportedCsv(emptyBook);
    if (csv.isEmpty() || emptyCsv.isEmpty()) {
        std::printf("Import: the CSV export of the book failed\n");
        return;
    }
    const QString target = scratch + QStringLiteral("/imported.qel");
    const QString shellTarget = scratch + QStringLiteral("/shell-imported.db");
    const ShellRun shell = [=](int repeat) {
        double total = 0;
        for (int i = 0; i < repeat; ++i) {
            QFile::remove(shellTarget);
            Clock clock;
            clock.start();
            QProcess sqlite;
            sqlite.start(QStringLiteral("sqlite3"), {shellTarget, QStringLiteral(".import --csv %1 Add").arg(csv)});
            if (!sqlite.waitForFinished(-1) || sqlite.exitCode() != 0)
                return -1.0;
            total += secondsOf(clock);
        }
        QFile::remove(shellTarget);
        return total / repeat;
    };
    const auto importInto = [&](const QString& file) {
        return runChild({QEL_PROGRAM, "import", "--format", "csv", file.toStdString(), target.toStdString()});
    };
    ChildRun last;
    double peak = -1;
    Timing t = timeBoth([&] { QFile::remove(target); },
                        [&] {
                            last = importInto(csv);
                            peak = std::max(peak, last.peakMb);
                        },
                        shell);
    QFile::remove(target);
    const ChildRun empty = importInto(emptyCsv);
    QFile::remove(target);
    if (last.status != 0)
        t.program.median = -1;
    printRow(QStringLiteral("Import its CSV export into a new book"), t, 1.0,
             last.status == 0 ? QStringLiteral("shell: .import --csv into a new database") : failure(last));
    std::printf("%-52s %.1f MB in all; %.1f MB importing an empty CSV file (no goal)\n",
                "Peak memory of that import (VmHWM of qeladdress)", peak, empty.peakMb);
    std::fflush(stdout);
}

// The program itself started on the offscreen platform with this book as
// its default book: a copy of it in a folder of its own, whose preferences
// name the book. Open once the book is among its files and the program has
// gone idle at its start-up window (half a second without processor time);
// then its peak while it opened, and what it holds resident.
ChildRun openInProgram(const QString& book)
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("qeladdress"));
    if (!QFile::copy(QStringLiteral(QEL_PROGRAM), program) || !writeStartPreferences(folder.path(), book))
        return {};
    const QString file = QFileInfo(book).canonicalFilePath();
    bool bookSeen = false;
    long lastTicks = -1;
    Clock idle;
    idle.start();
    return runChild({program.toStdString()}, [&](pid_t pid) {
        bookSeen = bookSeen || holdsFile(pid, file);
        const long ticks = cpuTicks(pid);
        if (ticks != lastTicks) {
            lastTicks = ticks;
            idle.restart();
            return false;
        }
        return bookSeen && idle.elapsed() >= 500;
    });
}

void openInProgramRows(const QString& path, const QString& emptyBook, int entries)
{
    const ChildRun empty = openInProgram(emptyBook);
    const ChildRun open = openInProgram(path);
    const QString set = entries < 10000000 ? QStringLiteral(", set for 10,000,000") : QString();
    printMemory(
        QStringLiteral("qeladdress opening it at its start: peak"),
        QStringLiteral("%1 MB (%2 MB with an empty book)").arg(open.peakMb, 0, 'f', 1).arg(empty.peakMb, 0, 'f', 1),
        QStringLiteral("<= 200 MB") + set, open.peakMb >= 0 && open.peakMb <= 200);
    printMemory(QStringLiteral("qeladdress with it open: resident"),
                QStringLiteral("%1 MB (%2 MB with an empty book)")
                    .arg(open.residentMb, 0, 'f', 1)
                    .arg(empty.residentMb, 0, 'f', 1),
                QStringLiteral("<= 160 MB") + set, open.residentMb >= 0 && open.residentMb <= 160);
}

// Whether this kind of row is to run: every kind unless BENCH_ONLY names one.
bool wanted(const char* kind)
{
    const QByteArray only = qgetenv("BENCH_ONLY");
    return only.isEmpty() || only.contains(kind);
}

}  // namespace

int main(int argc, char** argv)
{
    // The main window is real but need not be seen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's warnings would break up the table.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    QApplication application(argc, argv);
    qel::useProgramFont();

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};

    QTemporaryDir scratch;
    const QString emptyBook = scratch.filePath(QStringLiteral("empty.qel"));
    qel::bench::generateBook(emptyBook, 0);

    // Every book first: one that is missing is made now, once.
    for (int n : sizes)
        qel::bench::bookPath(n);
    for (int n : sizes) {
        const QString path = qel::bench::bookPath(n);
        std::printf("\n%d entries, %.0f MB\n", n, static_cast<double>(QFileInfo(path).size()) / 1e6);
        printHeader();
        {
            Window w;
            w.main.show();
            if (wanted("open"))
                openMemoryRow(w, path, emptyBook);
            if (wanted("sort"))
                sortRows(path);
            if (wanted("search")) {
                enginePassRows(path);
                searchRows(w, path);
                otherColumnSearchRows(w, path);
            }
            if (wanted("copy"))
                copyRows(w, path);
            w.main.bookFiles().OpenBook(emptyBook, QStringLiteral("LastName"));
        }
        if (wanted("start")) {
            startRow(path, n);
            openInProgramRows(path, emptyBook, n);
        }
        if (wanted("export"))
            exportRows(path, emptyBook, n);
        if (wanted("import"))
            importRows(path, emptyBook, scratch.path());
    }
    return 0;
}
