#include "cli/output.h"

#include <QByteArray>

#include <cstdio>

#include <unistd.h>

namespace qel::cli {

void say(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
}

int usageError(const QString& text)
{
    say(QStringLiteral("qeladdress: %1\nTry \"qeladdress --help\".\n").arg(text));
    return 2;
}

ProgressLine::ProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1)
{
    clock_.start();
}

void ProgressLine::operator()(const char* stage, qint64 done, qint64 total)
{
    if (clock_.elapsed() < 1000 || (shown_ && last_.elapsed() < 500))
        return;
    last_.start();
    shown_ = true;
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    say(QStringLiteral("%1%2: %3%").arg(QLatin1String(terminal_ ? "\r" : ""), QLatin1String(stage)).arg(percent)
        + QLatin1String(terminal_ ? "   " : "\n"));
}

void ProgressLine::finish()
{
    if (shown_ && terminal_)
        say(QStringLiteral("\n"));
    shown_ = false;
}

}  // namespace qel::cli
