// Running another program to its end and taking what it says: as a process
// of its own, never through a shell.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qel {

struct RunResult {
    bool started = false;  // false: not found or not executable (error says so)
    bool finished = false;  // false: it ran past the time limit and was stopped
    int exitCode = -1;  // -1 when it crashed
    QByteArray out;
    QByteArray err;
    QString error;
};

// Runs program with these arguments, gives it input on standard input (then
// closes it), and waits at most timeoutMs.
RunResult runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                     int timeoutMs = 10 * 60 * 1000);

// A command line split into words the way a shell splits them, for a
// program that is then started without one.
QStringList splitCommandWords(const QString& commandLine);

}  // namespace qel
