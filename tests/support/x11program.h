// Running the real program and other programs from a test, and looking at
// the program's windows on a real X server with xdotool.
#pragma once

#include "support/processes.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <functional>

namespace qel::test {

inline Finished xdotool(const QStringList& args)
{
    Finished r = run(QStringLiteral("xdotool"), args);
    r.out = r.out.trimmed();
    return r;
}

inline bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The program's visible windows with their sizes, as "id WxH".
inline QStringList visibleWindows(qint64 pid)
{
    QStringList found;
    const Finished ids = xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QString& id : ids.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const Finished geometry = xdotool({"getwindowgeometry", "--shell", id});
        QString w, h;
        for (const QString& line : geometry.out.split(QLatin1Char('\n'))) {
            if (line.startsWith("WIDTH="))
                w = line.mid(6);
            if (line.startsWith("HEIGHT="))
                h = line.mid(7);
        }
        found << id + " " + w + "x" + h;
    }
    return found;
}

// The program's visible window with this title, or nothing.
inline QString visibleWindowNamed(qint64 pid, const QString& title)
{
    const Finished ids = xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QString& id : ids.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (xdotool({"getwindowname", id}).out == title)
            return id;
    return {};
}

}  // namespace qel::test
