#include "platform/programstart.h"

#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <signal.h>

namespace qel {

StartResult startProgram(const QString& program, const QStringList& arguments)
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

bool isProcessRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace qel
