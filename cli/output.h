// What the commands say on standard error, the progress of a long run, and
// where an export's bytes go.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <optional>

class QSaveFile;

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

// Where an export goes. A regular file (or a new one) is replaced whole or
// not at all; where its folder takes no temporary file, it is written in
// place. Anything else that exists is written into as it stands, never
// replaced: a pipe, a terminal, a character device such as /dev/null, and
// standard output under any of its names (/dev/stdout, /dev/fd/1). A folder
// and a block device are refused. Nothing waits for a pipe that has no
// reader.
class OutputTarget {
public:
    // An empty path is standard output.
    explicit OutputTarget(const QString& path);
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Nothing when it is ready for writing, else why it is not.
    std::optional<QString> open();
    bool write(const QByteArray& bytes);
    // Everything written is in place: a replaced file takes its name now.
    bool finish();
    // Why open, write or finish failed, in the system's words.
    const QString& error() const { return error_; }

private:
    bool writeAll(const char* data, qsizetype size);
    QString fileError(int err) const;

    QString path_;
    int fd_ = -1;
    bool ownsFd_ = false;
    std::unique_ptr<QSaveFile> file_;
    QString error_;
};

}  // namespace qel::cli
