/*
 * Decides where the program reads its data, keeps the user's files and starts its book dialogs.
 * findProgramFolders gathers the executable folder, home, documents and XDG_DATA_HOME, then
 * programFolders turns them into paths without creating anything. Both test the same installed
 * data folder, so they agree on which layout applies.
 */
#include "platform/programfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace qel {

namespace {

// An executable in /usr/bin gives /usr/share/qeladdress; cleanPath resolves the ".." as text,
// whether or not the folder exists.
QString installedDataOf(const QString& executableDir)
{
    return QDir::cleanPath(executableDir + QStringLiteral("/../share/qeladdress"));
}

}  // namespace

ProgramFolders programFolders(const QString& executableDir, const QString& xdgDataHome, const QString& home,
                              const QString& documents)
{
    const QString installedData = installedDataOf(executableDir);
    if (!QFileInfo(installedData).isDir())
        return {executableDir, executableDir, QString()};
    // A relative XDG_DATA_HOME is to be ignored, as an unset one.
    const QString dataHome = QDir::isAbsolutePath(xdgDataHome) ? xdgDataHome : home + QStringLiteral("/.local/share");
    return {QDir::cleanPath(dataHome + QStringLiteral("/qeladdress")), installedData,
            documents.isEmpty() ? home : documents};
}

QString documentsFolder(const QString& home)
{
    QProcess lookup;
    lookup.setStandardInputFile(QProcess::nullDevice());
    lookup.setStandardErrorFile(QProcess::nullDevice());
    lookup.start(QStringLiteral("xdg-user-dir"), {QStringLiteral("DOCUMENTS")});
    // A missing xdg-user-dir fails to start; one that hangs is given up.
    if (!lookup.waitForFinished(5000) || lookup.exitStatus() != QProcess::NormalExit || lookup.exitCode() != 0) {
        // After a timeout this ends the process and waits at most another second; after a failed
        // start or a nonzero exit there is nothing left to stop.
        lookup.kill();
        lookup.waitForFinished(1000);
        return home;
    }
    const QString folder = QString::fromLocal8Bit(lookup.readAllStandardOutput()).trimmed();
    // The newline ending the output is already trimmed, so one still inside means more than a
    // single path.
    if (folder.isEmpty() || folder.contains(QLatin1Char('\n')) || !QDir::isAbsolutePath(folder)
        || !QFileInfo(folder).isDir())
        return home;
    return QDir::cleanPath(folder);
}

ProgramFolders findProgramFolders()
{
    const QString executableDir = QCoreApplication::applicationDirPath();
    const QString home = QDir::homePath();
    // Only an installed program asks the desktop for the documents folder.
    const QString documents = QFileInfo(installedDataOf(executableDir)).isDir() ? documentsFolder(home) : QString();
    ProgramFolders folders = programFolders(executableDir, qEnvironmentVariable("XDG_DATA_HOME"), home, documents);
    // mkpath also makes missing parents and succeeds when the folder is already there.
    QDir().mkpath(folders.user);
    return folders;
}

}  // namespace qel
