#include "platform/programstart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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
