#include "platform/programstart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace qel {

namespace {

StartResult start(const QString& program, const QStringList& arguments, const QProcessEnvironment* environment)
{
    StartResult result;
    if (program.isEmpty()) {
        result.error = QStringLiteral("No program was named.");
        return result;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (environment)
        process.setProcessEnvironment(*environment);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        result.error = process.errorString();
        if (result.error.isEmpty())
            result.error = QStringLiteral("%1 could not be started.").arg(program);
        return result;
    }
    result.started = true;
    result.pid = pid;
    return result;
}

}  // namespace

StartResult startProgram(const QString& program, const QStringList& arguments)
{
    return start(program, arguments, nullptr);
}

StartResult startOnX11(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each toolkit's own word for its X11 backend: GTK, Qt, SDL, Clutter,
    // EFL, Electron, Mozilla.
    const char* const x11[][2] = {
        {"GDK_BACKEND", "x11"},      {"QT_QPA_PLATFORM", "xcb"}, {"SDL_VIDEODRIVER", "x11"},
        {"CLUTTER_BACKEND", "x11"},  {"ELM_DISPLAY", "x11"},     {"ELECTRON_OZONE_PLATFORM_HINT", "x11"},
        {"MOZ_ENABLE_WAYLAND", "0"},
    };
    for (const auto& setting : x11)
        environment.insert(QString::fromLatin1(setting[0]), QString::fromLatin1(setting[1]));
    // Whatever toolkit knows none of these finds no compositor to talk to,
    // and falls back on X11 too.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_SOCKET"));
    return start(program, arguments, &environment);
}

namespace {

// Reads the watcher's report, then lets the watcher go.
class EarlyFailureWatch : public QObject {
public:
    EarlyFailureWatch(int fd, pid_t watcher, QObject* context, std::function<void()> onFailure)
        : fd_(fd),
          watcher_(watcher),
          context_(context),
          onFailure_(std::move(onFailure))
    {
        notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &EarlyFailureWatch::readReport);
    }
    ~EarlyFailureWatch() override { endWatch(); }

private:
    void readReport()
    {
        if (fd_ < 0)
            return;
        int status = 0;
        const ssize_t n = ::read(fd_, &status, sizeof status);
        if (n < 0 && errno == EINTR)
            return;
        if (n == static_cast<ssize_t>(sizeof status)) {
            failed_ = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
            return;  // the end of the report follows
        }
        // End of the report: the program ended in time, or is running on.
        // The watch is over before the failure is told: telling it may open a
        // modal box, whose event loop would hand the same end to this watch
        // again and again.
        endWatch();
        if (failed_ && context_)
            onFailure_();
        deleteLater();
    }
    void endWatch()
    {
        if (fd_ < 0)
            return;
        notifier_->setEnabled(false);
        ::close(fd_);
        fd_ = -1;
        // The watcher has closed its end of the pipe: it has ended or is
        // about to, and is reaped here, so no zombie stays behind.
        while (::waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    int fd_;
    pid_t watcher_;
    QPointer<QObject> context_;
    std::function<void()> onFailure_;
    QSocketNotifier* notifier_ = nullptr;
    bool failed_ = false;
};

void sleepMilliseconds(long ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

StartResult startWatched(const QString& program, int graceMs, QObject* context, std::function<void()> onEarlyFailure)
{
    StartResult result;
    if (program.isEmpty()) {
        result.error = QStringLiteral("No program was named.");
        return result;
    }
    // Everything the children need is made before they exist: between fork
    // and exec only async-signal-safe calls are allowed.
    const QByteArray path = QFile::encodeName(program);
    std::vector<char*> argv{const_cast<char*>(path.constData()), nullptr};
    int execPipe[2];  // the program's exec failure, as its errno
    int watchPipe[2];  // the program's status if it ends within the grace time
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    if (::pipe2(watchPipe, O_CLOEXEC) != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(execPipe[0]);
        ::close(execPipe[1]);
        return result;
    }
    const pid_t watcher = ::fork();
    if (watcher == 0) {
        ::close(execPipe[0]);
        ::close(watchPipe[0]);
        const pid_t child = ::fork();
        if (child == 0) {
            ::setsid();
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            const int input = ::open("/dev/null", O_RDONLY);
            if (input >= 0)
                ::dup2(input, STDIN_FILENO);
            ::execve(path.constData(), argv.data(), environ);
            const int error = errno;
            if (::write(execPipe[1], &error, sizeof error) < 0) {
            }
            ::_exit(127);
        }
        if (child < 0) {
            const int error = errno;
            if (::write(execPipe[1], &error, sizeof error) < 0) {
            }
            ::_exit(1);
        }
        ::close(execPipe[1]);
        const long step = 20;
        for (long waited = 0; waited <= graceMs; waited += step) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                if (::write(watchPipe[1], &status, sizeof status) < 0) {
                }
                ::_exit(0);
            }
            sleepMilliseconds(step);
        }
        ::_exit(0);  // still running: it is the system's to reap now
    }
    ::close(execPipe[1]);
    ::close(watchPipe[1]);
    if (watcher < 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(execPipe[0]);
        ::close(watchPipe[0]);
        return result;
    }
    // The exec pipe closes when the program's exec succeeded.
    int error = 0;
    ssize_t n;
    while ((n = ::read(execPipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(execPipe[0]);
    if (n == static_cast<ssize_t>(sizeof error)) {
        result.error =
            QStringLiteral("%1 could not be started: %2").arg(program, QString::fromLocal8Bit(std::strerror(error)));
        ::close(watchPipe[0]);
        ::waitpid(watcher, nullptr, 0);
        return result;
    }
    // The program's own id stays with the watcher; nothing here needs it.
    result.started = true;
    new EarlyFailureWatch(watchPipe[0], watcher, context, std::move(onEarlyFailure));
    return result;
}

StartResult startCommandLine(const QString& commandLine)
{
    const QFileInfo whole(commandLine);
    if (!commandLine.isEmpty() && whole.isFile() && whole.isExecutable())
        return startProgram(whole.filePath());
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty()) {
        StartResult result;
        result.error = QStringLiteral("The command line names no program.");
        return result;
    }
    const QString program = words.takeFirst();
    return startProgram(program, words);
}

namespace {

struct ProcStat {
    char state = '?';
    qint64 parent = 0;
};

// /proc/<pid>/stat: "pid (name) state ppid ..."; the name may hold spaces and
// parentheses, so the fields are read after its last ')'.
bool readStat(qint64 pid, ProcStat& stat)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = file.readAll();
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 2 || fields[0].isEmpty())
        return false;
    stat.state = fields[0].at(0);
    stat.parent = fields[1].toLongLong();
    return true;
}

}  // namespace

bool isProcessRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    ProcStat stat;
    if (readStat(pid, stat))
        return stat.state != 'Z' && stat.state != 'X';
    return true;
}

QList<qint64> processFamily(qint64 pid)
{
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        ProcStat stat;
        if (number && readStat(id, stat) && stat.state != 'Z')
            children.insert(stat.parent, id);
    }
    QList<qint64> family;
    if (isProcessRunning(pid))
        family << pid;
    QList<qint64> todo{pid};
    while (!todo.isEmpty()) {
        const qint64 parent = todo.takeFirst();
        for (auto it = children.constFind(parent); it != children.cend() && it.key() == parent; ++it) {
            if (!family.contains(it.value())) {
                family << it.value();
                todo << it.value();
            }
        }
    }
    return family;
}

}  // namespace qel
