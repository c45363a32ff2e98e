// What the book engine reports when it fails: the class of failure the
// commands tell apart, the code SQLite or the system gave, and a message in
// plain words.
#pragma once

#include <QString>

#include <stdexcept>

namespace qel {

// The failure classes the commands tell apart.
enum class EngineFailure {
    InvalidPath,
    FileExists,
    InUse,
    DiskFull,
    Other
};

const char* failureName(EngineFailure kind);

class EngineError : public std::runtime_error {
public:
    EngineError(EngineFailure kind, int code, const QString& message);
    EngineFailure kind() const { return kind_; }
    // SQLite's extended result code, errno for file-system failures, 0 otherwise.
    int code() const { return code_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    EngineFailure kind_;
    int code_;
};

// Maps an SQLite result code (with the errno SQLite saw, and the path it
// worked on) to a failure class. Exposed so the mapping can be checked case by
// case.
EngineFailure classifySqliteFailure(int sqliteCode, int systemErrno, const QString& path);

}  // namespace qel
