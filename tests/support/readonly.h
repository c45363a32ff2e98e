// A folder this test process cannot write to. A user other than root gets a
// folder without write permission; root, whom permissions do not stop, gets a
// read-only bind mount of the folder in a mount namespace of the test process
// alone (each test runs in a process of its own).
#pragma once

#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::test {

// False when the folder could not be made read-only here.
inline bool makeFolderReadOnly(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::geteuid() != 0)
        return ::chmod(native.constData(), 0555) == 0;
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) == 0
        && ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Makes the folder writable again, so that it can be removed.
inline void makeFolderWritable(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::geteuid() != 0)
        ::chmod(native.constData(), 0755);
    else
        ::umount2(native.constData(), MNT_DETACH);
}

}  // namespace qel::test
