// The sqlite3 shell doing the same work as the program, timed by the shell
// itself (".timer on"), its output going nowhere; settings are dot-commands
// run first.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qel::bench {

// One run of the shell, a new process: the statement repeat times on one
// line, which the shell times as one (a quick statement is then not a
// millisecond step of the timer). Seconds per statement; -1 when the shell
// gave no time.
inline double shellRunSeconds(const QString& path, const QString& sql, const QByteArray& settings = {}, int repeat = 1)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path});
    QByteArray line;
    for (int i = 0; i < repeat; ++i)
        line += sql.toUtf8() + "; ";
    shell.write(settings + ".timer on\n.output /dev/null\n" + line + "\n");
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    static const QRegularExpression real(QStringLiteral("Run Time: real ([0-9.]+)"));
    const QRegularExpressionMatch m = real.match(out);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "the sqlite3 shell gave no time: %s\n",
                     QString::fromUtf8(shell.readAllStandardError()).toLocal8Bit().constData());
        return -1;
    }
    return m.captured(1).toDouble() / repeat;
}

// The median of three runs.
inline double shellSeconds(const QString& path, const QString& sql, const QByteArray& settings = {})
{
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(shellRunSeconds(path, sql, settings));
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

}  // namespace qel::bench
