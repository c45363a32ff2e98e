#include "cli/output.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::cli {

void say(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
}

int usageError(const QString& text)
{
    say(QStringLiteral("qeladdress: %1\nTry \"qeladdress --help\".\n").arg(text));
    return 2;
}

ProgressLine::ProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1)
{
    clock_.start();
}

void ProgressLine::operator()(const char* stage, qint64 done, qint64 total)
{
    if (clock_.elapsed() < 1000 || (shown_ && last_.elapsed() < 500))
        return;
    last_.start();
    shown_ = true;
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    say(QStringLiteral("%1%2: %3%").arg(QLatin1String(terminal_ ? "\r" : ""), QLatin1String(stage)).arg(percent)
        + QLatin1String(terminal_ ? "   " : "\n"));
}

void ProgressLine::finish()
{
    if (shown_ && terminal_)
        say(QStringLiteral("\n"));
    shown_ = false;
}

namespace {

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The descriptor a path names when it is one of this process's own, as
// /dev/stdout or /dev/fd/1 is: -1 for any other path. Opening such a name
// again would start a new file description (at offset 0, without O_APPEND);
// writing into the descriptor itself goes where the caller sent it.
int ownDescriptor(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute == QLatin1String("/dev/stdout"))
        return STDOUT_FILENO;
    if (absolute == QLatin1String("/dev/stderr"))
        return STDERR_FILENO;
    static const QRegularExpression fd(QStringLiteral("^/(?:dev/fd|proc/self/fd)/(\\d{1,9})$"));
    const QRegularExpressionMatch m = fd.match(absolute);
    if (!m.hasMatch())
        return -1;
    const int n = m.captured(1).toInt();
    return ::fcntl(n, F_GETFD) == -1 ? -1 : n;
}

}  // namespace

OutputTarget::OutputTarget(const QString& path) : path_(path)
{
}

OutputTarget::~OutputTarget()
{
    if (ownsFd_)
        ::close(fd_);
}

std::optional<QString> OutputTarget::open()
{
    if (path_.isEmpty()) {
        fd_ = STDOUT_FILENO;
        return std::nullopt;
    }
    const int own = ownDescriptor(path_);
    if (own >= 0) {
        fd_ = own;
        return std::nullopt;
    }
    const QByteArray native = QFile::encodeName(path_);
    struct stat st { };
    const bool missing = ::stat(native.constData(), &st) != 0;
    if (missing && errno != ENOENT)
        return error_ = systemText(errno);
    if (missing || S_ISREG(st.st_mode)) {
        file_ = std::make_unique<QSaveFile>(path_);
        // A folder that takes no temporary file still lets its files be
        // written: then the file is written in place.
        file_->setDirectWriteFallback(true);
        if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return error_ = file_->errorString();
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode))
        return error_ = QStringLiteral("it is a folder");
    if (S_ISBLK(st.st_mode))
        return error_ = QStringLiteral("it is a block device (a disk), which an export never writes over");
    // A pipe without a reader would hold the open until one comes: opened
    // without waiting, it fails at once instead.
    const int fd = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(st.st_mode))
            return error_ = QStringLiteral("no program is reading from the pipe");
        return error_ = systemText(errno);
    }
    fd_ = fd;
    ownsFd_ = true;
    struct stat opened { };
    if (::fstat(fd, &opened) != 0)
        return error_ = systemText(errno);
    if (S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode) || S_ISBLK(opened.st_mode))
        return error_ = QStringLiteral("it changed while it was opened");
    // From here on a full pipe is waited for, as any writer waits.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
        return error_ = systemText(errno);
    return std::nullopt;
}

QString OutputTarget::fileError(int err) const
{
    // Qt can lose the system's reason on the way ("Unknown error"); errno
    // still holds it.
    const QString qt = file_->errorString();
    if (err != 0 && (qt.isEmpty() || qt == QLatin1String("Unknown error")))
        return systemText(err);
    return qt;
}

bool OutputTarget::writeAll(const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, static_cast<std::size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = systemText(errno);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool OutputTarget::write(const QByteArray& bytes)
{
    if (file_) {
        errno = 0;
        if (file_->write(bytes) == bytes.size())
            return true;
        error_ = fileError(errno);
        return false;
    }
    return writeAll(bytes.constData(), bytes.size());
}

bool OutputTarget::finish()
{
    if (file_) {
        errno = 0;
        if (file_->commit())
            return true;
        error_ = fileError(errno);
        return false;
    }
    return true;
}

}  // namespace qel::cli
