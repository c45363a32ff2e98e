// The speed table: each piece of work on generated books of 10,000, 100,000
// and 1,000,000 entries, timed in the program and, on the same file in the
// same run, in the sqlite3 shell doing the same work. Prints the program's
// figure, the shell's, their ratio and the goal for that ratio.
//
//   bench/bench_table [entries ...]     (default: 10000 100000 1000000)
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

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using qel::bench::shellSeconds;

using Clock = QElapsedTimer;

// Runs the work at least once and at most three times, fewer when it is slow;
// the quickest run counts.
double bestSeconds(const std::function<void()>& prepare, const std::function<void()>& work)
{
    double best = std::numeric_limits<double>::max();
    double total = 0;
    for (int run = 0; run < 3 && total < 6.0; ++run) {
        prepare();
        Clock clock;
        clock.start();
        work();
        const double s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        best = std::min(best, s);
        total += s;
    }
    return best;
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
    std::printf("%-52s %10s %10s %9s %7s  %s\n", "Work", "Program", "Shell", "Ratio", "Goal", "Note");
}

void printRow(const QString& work, double program, double shell, double goal, const QString& note = {})
{
    const double ratio = shell > 0 ? program / shell : 0;
    std::printf("%-52s %9.4fs %9.4fs %8.2fx %6.2fx  %s%s\n", work.toLocal8Bit().constData(), program, shell, ratio,
                goal, ratio <= goal ? "met" : "MISSED", note.isEmpty() ? "" : ("; " + note).toLocal8Bit().constData());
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
        const double program =
            bestSeconds([] {},
                        [&] {
                            auto db = qel::Database::open(path);
                            qel::BookView view(*db, QStringLiteral("Add"), qel::bookColumnNames(), c);
                            count = view.count();
                        });
        const double shell = shellSeconds(path, kSortedIds.arg(c));
        printRow(QStringLiteral("Open the sorted view (%1)").arg(c), program, shell, c == "LastName" ? 0.75 : 1.0,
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
        const double program = bestSeconds(
            [&] {
                // A freshly opened view each time: nothing is left over from
                // a search before.
                fresh.reset();
                fresh = std::make_unique<qel::BookView>(*db, QStringLiteral("Add"), qel::bookColumnNames(),
                                                        QLatin1String(sort));
            },
            [&] { position = lastMatch(*fresh, QStringLiteral("LastName"), QStringLiteral("Q*")); });
        const double shell =
            shellSeconds(path, QStringLiteral("SELECT count(*) FROM \"Add\" WHERE LastName LIKE 'q%'"));
        printRow(QStringLiteral("Engine's find pass alone, Q*, sorted by %1").arg(QLatin1String(sort)), program, shell,
                 1.0, QStringLiteral("ends on entry %1").arg(position + 1));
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
        const double program = bestSeconds(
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
            });
        if (!w.dialogs.boxes.empty())
            message = w.dialogs.boxes.back().text;
        const double shell = shellSeconds(
            path, QStringLiteral("SELECT count(*) FROM \"Add\" WHERE LastName LIKE '%1'").arg(QLatin1String(c.like)));
        printRow(QStringLiteral("Search button, %1%2")
                     .arg(pattern, sort == "LastName" ? QString() : QStringLiteral(", sorted by ") + sort),
                 program, shell, 1.0, QStringLiteral("ends on %1, \"%2\"").arg(shownName(w.ui), message));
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
        const double first = bestSeconds(
            [&] {
                w.main.bookFiles().OpenBook(path, QStringLiteral("LastName"));
                prepare();
            },
            click);
        const double again = bestSeconds(prepare, click);
        const double shell = shellSeconds(path,
                                          QStringLiteral("SELECT count(*) FROM \"Add\" WHERE %1 LIKE '%2'")
                                              .arg(QLatin1String(c.column), QLatin1String(c.like)));
        const QString name = QStringLiteral("Search %1 %2, sorted by LastName").arg(QLatin1String(c.column), pattern);
        printRow(name + QStringLiteral(", first"), first, shell, 1.0,
                 QStringLiteral("ends on %1").arg(shownName(w.ui)));
        printRow(name + QStringLiteral(", again"), again, shell, c.againGoal);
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
    const double program = bestSeconds(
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
            if (!onX) {
                read = QGuiApplication::clipboard()->text().size();
                return;
            }
            xclip(false);
        });
    const qsizetype characters = QGuiApplication::clipboard()->text().size();
    const qsizetype bytes = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).size();
    // What xclip read, counted once more outside the time.
    if (onX)
        read = xclip(true);
    const double shell = shellSeconds(path,
                                      QStringLiteral("SELECT LastName, FirstName, Address, City, State, Zip, "
                                                     "HPPC1, Area1, Phone1, Lata1, HPPC2, Area2, Phone2, Lata2 "
                                                     "FROM \"Add\" ORDER BY LastName COLLATE NOCASE"));
    printRow(QStringLiteral("Copy All Records To > Clipboard, and read"), program, shell, 1.0,
             onX ? QStringLiteral("%1 characters; xclip read %2 of %3 bytes").arg(characters).arg(read).arg(bytes)
                 : QStringLiteral("%1 characters, read back in this process (offscreen)").arg(read));
    const double textMb = static_cast<double>(characters) * 2 / (1024.0 * 1024.0);
    const double times = textMb > 0 ? peakAbove / textMb : 0;
    printMemory(QStringLiteral("Peak memory of that copy above the open book"),
                QStringLiteral("+%1 MB for a %2 MB text: %3x the text")
                    .arg(peakAbove, 0, 'f', 1)
                    .arg(textMb, 0, 'f', 1)
                    .arg(times, 0, 'f', 2),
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

// The program started with this book as its default book: from the start
// until the main window shows the book's first entry.
void startRow(const QString& path, int entries)
{
    QTemporaryDir programDir;
    qel::Settings settings = qel::firstRunSettings(QStringLiteral("Bench Mark"));
    settings[qel::FStart] = QStringLiteral("2");
    settings[qel::FFile] = path;
    if (const auto failure = qel::savePreferences(programDir.path(), settings)) {
        std::fprintf(stderr, "cannot write the preferences: %s\n", failure->toLocal8Bit().constData());
        return;
    }
    QString shown;
    const double program = bestSeconds([] {},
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
                                       });
    const double shell = shellSeconds(path, kSortedIds.arg(QStringLiteral("LastName")));
    // The goal is set for the largest book; a small one is about the window.
    printRow(QStringLiteral("Start with it as the default book"), program, shell, 1.2,
             QStringLiteral("shows %1%2")
                 .arg(shown, entries < 1000000 ? QStringLiteral(" (goal for 1,000,000)") : QString()));
}

// The program run as a command on its own: the seconds it takes from start
// to exit, and its peak resident size (VmHWM), read while it runs. The
// kernel's own account of a child (wait4) would count the pages it shared
// with this large process before its exec.
struct ChildRun {
    double seconds = -1;
    double peakMb = -1;
    int status = -1;
};

long childPeakKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

ChildRun runChild(const std::vector<std::string>& args)
{
    ChildRun run;
    Clock clock;
    clock.start();
    const pid_t child = qel::bench::startQuiet(args, false);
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
        if (name == "qeladdress")
            peak = std::max(peak, childPeakKb(child));
        ::usleep(2000);
    }
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    run.peakMb = static_cast<double>(peak) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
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
    const double shell = shellSeconds(path, sql, shellSettings);
    double openBook = 0;
    {
        const double before = residentMb();
        auto db = qel::Database::openForReading(path);
        const qel::BookView view(*db, QStringLiteral("Add"), qel::bookColumnNames(), QStringLiteral("LastName"));
        openBook = residentMb() - before;
    }
    for (const char* format : {"csv", "vcard"}) {
        ChildRun best;
        for (int i = 0; i < 3; ++i) {
            const ChildRun r = runChild({program, "export", "--format", format, path.toStdString(), "/dev/null"});
            if (best.seconds < 0 || (r.seconds >= 0 && r.seconds < best.seconds))
                best = r;
            if (r.seconds > 6)
                break;
        }
        const ChildRun empty = runChild({program, "export", "--format", format, emptyBook.toStdString(), "/dev/null"});
        const bool csv = QByteArray(format) == "csv";
        printRow(QStringLiteral("Export %1 to /dev/null (qeladdress export)").arg(csv ? "CSV" : "vCard"), best.seconds,
                 shell, csv ? 1.0 : 1.5,
                 best.status == 0 ? QStringLiteral("shell: -csv of the same rows")
                                  : QStringLiteral("exit status %1").arg(best.status));
        const double above = best.peakMb - empty.peakMb - openBook;
        printMemory(QStringLiteral("Peak memory of that export above the open book"),
                    QStringLiteral("+%1 MB (%2 MB in all; %3 MB with an empty book, %4 MB the open book)")
                        .arg(above, 0, 'f', 1)
                        .arg(best.peakMb, 0, 'f', 1)
                        .arg(empty.peakMb, 0, 'f', 1)
                        .arg(openBook, 0, 'f', 1),
                    entries < 1000000 ? QStringLiteral("<= 64 MB, set for 1,000,000") : QStringLiteral("<= 64 MB"),
                    above <= 64);
    }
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

    for (int n : sizes) {
        const QString path = qel::bench::bookPath(n);
        std::printf("\n%d entries, %.0f MB\n", n, static_cast<double>(QFileInfo(path).size()) / 1e6);
        printHeader();
        {
            Window w;
            w.main.show();
            openMemoryRow(w, path, emptyBook);
            sortRows(path);
            enginePassRows(path);
            searchRows(w, path);
            otherColumnSearchRows(w, path);
            copyRows(w, path);
            w.main.bookFiles().OpenBook(emptyBook, QStringLiteral("LastName"));
        }
        startRow(path, n);
        exportRows(path, emptyBook, n);
    }
    return 0;
}
