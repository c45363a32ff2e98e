#include "platform/programfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qel {

ProgramFolders programFolders(const QString& executableDir, const QString& xdgDataHome, const QString& home)
{
    const QString installedData = QDir::cleanPath(executableDir + QStringLiteral("/../share/qeladdress"));
    if (!QFileInfo(installedData).isDir())
        return {executableDir, executableDir};
    // A relative XDG_DATA_HOME is to be ignored, as an unset one.
    const QString dataHome = QDir::isAbsolutePath(xdgDataHome) ? xdgDataHome : home + QStringLiteral("/.local/share");
    return {QDir::cleanPath(dataHome + QStringLiteral("/qeladdress")), installedData};
}

ProgramFolders findProgramFolders()
{
    ProgramFolders folders =
        programFolders(QCoreApplication::applicationDirPath(), qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
    QDir().mkpath(folders.user);
    return folders;
}

}  // namespace qel
