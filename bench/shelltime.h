// The sqlite3 shell doing the same work as the program, timed by the shell
// itself (".timer on"): the quickest of three runs of one statement in one
// session, its output going nowhere; settings are dot-commands run first.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace qel::bench {

inline double shellSeconds(const QString& path, const QString& sql, const QByteArray& settings = {})
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path});
    QByteArray script = settings + ".timer on\n.output /dev/null\n";
    for (int i = 0; i < 3; ++i)
        script += sql.toUtf8() + ";\n";
    shell.write(script);
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    static const QRegularExpression real(QStringLiteral("Run Time: real ([0-9.]+)"));
    double best = -1;
    for (auto it = real.globalMatch(out); it.hasNext();) {
        const double s = it.next().captured(1).toDouble();
        best = best < 0 ? s : std::min(best, s);
    }
    if (best < 0)
        std::fprintf(stderr, "the sqlite3 shell gave no time: %s\n",
                     QString::fromUtf8(shell.readAllStandardError()).toLocal8Bit().constData());
    return best;
}

}  // namespace qel::bench
