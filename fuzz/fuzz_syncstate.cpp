// The sync state file: the reader on any bytes (it reads a file a piece at a
// time), and the writer's round trip of whatever it read.
#include "core/sync/syncstate.h"
#include "fuzz/fuzzinput.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pairs.json"));
    {
        QFile file(path);
        qel::fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input is written");
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    QString error;
    const std::optional<qel::SyncState> read = qel::loadSyncState(path, error);
    if (!read)
        return 0;
    const QString again = dir.filePath(QStringLiteral("again.json"));
    qel::SyncStateWriter writer(again, read->bookDevice, read->bookInode);
    for (const qel::SyncPair& pair : read->pairs)
        writer.add(pair);
    qel::fuzz::require(writer.commit(error), "a state read can be written");
    const std::optional<qel::SyncState> back = qel::loadSyncState(again, error);
    qel::fuzz::require(back.has_value(), "a written state reads back");
    qel::fuzz::require(*back == *read, "a written state reads back the same pairs");
    return 0;
}
