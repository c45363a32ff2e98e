// Running another program from a test to its end: what it was given on
// standard input, its exit code and what it wrote.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qel::test {

struct Finished {
    int exitCode = -1;  // -1: it did not start, crashed or ran out of time
    QString out;
    QString err;
};

// Runs program with args, gives it input and then the end of its standard
// input (so a program that reads it never waits for more), and waits up to
// ms for its end. One that runs longer is killed, and what it wrote by then
// is kept for the failure message; it never counts as a success.
inline Finished runWithInput(const QString& program, const QStringList& args, const QByteArray& input,
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), int ms = 20000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Finished r;
    if (!p.waitForStarted(10000)) {
        r.err = program + ": " + p.errorString();
        return r;
    }
    p.write(input);
    p.closeWriteChannel();
    const bool ended = p.waitForFinished(ms);
    if (!ended) {
        p.kill();
        p.waitForFinished(10000);
    }
    if (ended && p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline Finished run(const QString& program, const QStringList& args,
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), int ms = 20000)
{
    return runWithInput(program, args, {}, env, ms);
}

}  // namespace qel::test
