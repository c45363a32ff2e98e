// Starting other programs: as processes of their own, never through a shell,
// without waiting for them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace qel {

struct StartResult {
    bool started = false;
    qint64 pid = 0;
    QString error;  // why it did not start, in plain words
};

// Starts program with these arguments.
StartResult startProgram(const QString& program, const QStringList& arguments = {});

// Starts program as startProgram does, as a client of the X display whatever
// the desktop: on a Wayland desktop its toolkit would otherwise open a
// Wayland window, which no X program can type into or find. Only this start
// is told so; other programs started keep the desktop's own choice.
StartResult startOnX11(const QString& program, const QStringList& arguments = {});

// Starts program as startProgram does, then watches it for graceMs: when it
// ends with a failure in that time (as a starter script that finds nothing
// to become does, at once), onEarlyFailure runs later on context's thread.
// After that the program runs unwatched, and outlives this one.
StartResult startWatched(const QString& program, int graceMs, QObject* context, std::function<void()> onEarlyFailure);

// Starts a command line that the user typed. A line naming an existing
// executable file as a whole (a path with spaces in it) is that program;
// otherwise the line is split into program and arguments the way a shell
// would split words, but no shell ever sees it.
StartResult startCommandLine(const QString& commandLine);

// True while the process with this id runs (a zombie has ended).
bool isProcessRunning(qint64 pid);

// The process and the processes it started, and theirs, as far as they still
// run: a launcher may hand over to a child instead of becoming the program.
QList<qint64> processFamily(qint64 pid);

}  // namespace qel
