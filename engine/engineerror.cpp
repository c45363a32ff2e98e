/*
 * Sorts engine failures into a few classes: SQLite's result code picks the class, and errno and
 * the path decide where that code alone is too vague.
 */
#include "engine/engineerror.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>

namespace qel {

namespace {

bool folderMissing(const QString& path)
{
    if (path.isEmpty())
        return true;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return !folder.exists() || !folder.isDir();
}

}  // namespace

const char* failureName(EngineFailure kind)
{
    switch (kind) {
    case EngineFailure::InvalidPath: return "InvalidPath";
    case EngineFailure::FileExists: return "FileExists";
    case EngineFailure::InUse: return "InUse";
    case EngineFailure::DiskFull: return "DiskFull";
    case EngineFailure::Other: return "Other";
    }
    // Reached only by a value cast from outside the enumerators.
    return "Other";
}

// toStdString() gives UTF-8, which message() decodes again, so accented paths survive the trip
// through what().
EngineError::EngineError(EngineFailure kind, int code, const QString& message)
    : std::runtime_error(message.toStdString()),
      kind_(kind),
      code_(code)
{
}

EngineFailure classifySqliteFailure(int sqliteCode, int systemErrno, const QString& path)
{
    const bool noSpace = systemErrno == ENOSPC || systemErrno == EDQUOT;
    // The low byte is the primary code: SQLITE_IOERR_WRITE, 778 = 3 * 256 + 10, lands on
    // SQLITE_IOERR.
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return EngineFailure::InUse;
    case SQLITE_FULL: return EngineFailure::DiskFull;
    case SQLITE_IOERR: return noSpace ? EngineFailure::DiskFull : EngineFailure::Other;
    case SQLITE_CANTOPEN:
        if (noSpace)
            return EngineFailure::DiskFull;
        if (systemErrno == EEXIST)
            return EngineFailure::FileExists;
        // The folder is looked up only when errno has not settled it; an empty path counts as
        // missing.
        if (systemErrno == ENAMETOOLONG || systemErrno == ENOTDIR || folderMissing(path))
            return EngineFailure::InvalidPath;
        return EngineFailure::Other;
    default: return EngineFailure::Other;
    }
}

}  // namespace qel
