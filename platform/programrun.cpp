/*
 * Runs a program while the calling thread waits: up to 30 seconds for the start, then timeoutMs
 * for the end.
 */
#include "platform/programrun.h"

#include <QProcess>

namespace qel {

RunResult runProgram(const QString& program, const QStringList& arguments, const QByteArray& input, int timeoutMs)
{
    RunResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.start();
    if (!p.waitForStarted(30000)) {
        r.error = p.errorString();
        return r;
    }
    r.started = true;
    if (!input.isEmpty())
        p.write(input);
    // A program that reads its input to the end would otherwise wait for more until the time
    // limit.
    p.closeWriteChannel();
    if (p.waitForFinished(timeoutMs)) {
        r.finished = true;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    } else {
        p.kill();
        p.waitForFinished(5000);
    }
    // Output written before a kill is still returned.
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QStringList splitCommandWords(const QString& commandLine)
{
    return QProcess::splitCommand(commandLine);
}

}  // namespace qel
