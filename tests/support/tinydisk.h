// A really full file system for tests: a small tmpfs mounted over a folder in
// a private mount namespace of a child process, so nothing outside the child
// ever sees it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qel::test {

struct TinyDiskRun {
    bool isolated = false;  // false: this machine cannot make a private mount
    int status = -1;  // what the body returned; -1 when it crashed
    QByteArray report;  // what the body wrote to its report descriptor
};

namespace detail {

inline bool writeProcFile(const char* file, const std::string& text)
{
    const int fd = ::open(file, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

inline bool mountTinyDisk(const QString& folder, const char* size)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Keep the mount out of the parent's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const std::string options = std::string("size=") + size;
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.c_str()) == 0;
}

}  // namespace detail

// Runs body in a child process with a tmpfs of the given size over folder.
// The body gets a descriptor to write its report to and returns a status
// below 100.
inline TinyDiskRun runOnTinyDisk(const QString& folder, const char* size, const std::function<int(int)>& body)
{
    constexpr int kCannotIsolate = 100;
    TinyDiskRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return run;
    const pid_t child = ::fork();
    if (child < 0)
        return run;
    if (child == 0) {
        ::close(pipeFds[0]);
        ::_exit(detail::mountTinyDisk(folder, size) ? body(pipeFds[1]) : kCannotIsolate);
    }
    ::close(pipeFds[1]);
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.report.append(buffer, static_cast<int>(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return run;
    // A body that crashed counts as run, with status -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.isolated = run.status != kCannotIsolate;
    return run;
}

inline void report(int fd, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) < 0)
        return;
}

}  // namespace qel::test
