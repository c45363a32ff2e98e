// What the commands say on standard error, and the progress of a long run.
#pragma once

#include <QElapsedTimer>
#include <QString>

namespace qel::cli {

// Writes the text on standard error, in the locale's encoding.
void say(const QString& text);
// "qeladdress: text" and the hint to --help; gives the exit status of a
// wrong command line.
int usageError(const QString& text);

// One line on standard error, rewritten in place on a terminal, once a run
// has taken a second.
class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine() { finish(); }

    void operator()(const char* stage, qint64 done, qint64 total);
    void finish();

private:
    bool terminal_;
    bool shown_ = false;
    QElapsedTimer clock_;
    QElapsedTimer last_;
};

}  // namespace qel::cli
