// What the sync of a book with a folder remembers between runs, kept under
// $XDG_STATE_HOME/qeladdress/ (by default ~/.local/state/qeladdress/) and
// never in the book: for each pair of an entry and a card, the row id, the
// entry's values as the book held them and as the card gave them, and the
// card's stamp and hash as last synced.
#pragma once

#include "core/sync/carddir.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace qel {

// An entry's values as one UTF-8 text, each value after its length: a
// hundred thousand entries kept as lists of strings take several times the
// room. Equal lists pack to equal bytes, so the bytes serve as a key.
class PackedValues {
public:
    PackedValues() = default;
    explicit PackedValues(const QStringList& values);
    QStringList list() const;
    const QByteArray& bytes() const { return bytes_; }
    bool operator==(const PackedValues& o) const { return bytes_ == o.bytes_; }
    bool operator!=(const PackedValues& o) const { return bytes_ != o.bytes_; }

private:
    QByteArray bytes_;
};

struct SyncPair {
    qint64 row = 0;
    PackedValues book;  // the entry as the book held it
    QString file;  // the card's file name
    CardStamp stamp;
    QByteArray hash;  // of the card's bytes, as cardHash gives it
    PackedValues card;  // the entry as the card gave it; most often the same bytes as book

    // The card's values, held as one copy with the book's when they are the
    // same.
    void setCard(const PackedValues& values) { card = values == book ? book : values; }

    bool operator==(const SyncPair& o) const
    {
        return row == o.row && file == o.file && stamp == o.stamp && hash == o.hash && book == o.book && card == o.card;
    }
};

struct SyncState {
    // Which file the pairs are of: a book replaced by another file of the
    // same name is another book.
    quint64 bookDevice = 0;
    quint64 bookInode = 0;
    // Never moved as it grows: the plans of a sync point into it.
    std::deque<SyncPair> pairs;

    bool operator==(const SyncState& o) const
    {
        return bookDevice == o.bookDevice && bookInode == o.bookInode && pairs == o.pairs;
    }
};

// $XDG_STATE_HOME/qeladdress, or ~/.local/state/qeladdress.
QString stateHome();
// The folder of one book's sync state, named by a hash of its canonical path.
QString bookStateFolder(const QString& canonicalBook);
// The file of the pairs of this book with this folder.
QString pairsFile(const QString& canonicalBook, const QString& canonicalDir);

// Nothing (with error) when the file is there but cannot be read; an empty
// state when there is none. The file is read a piece at a time; each pair
// is handed to each, when given, as it is read (to share its strings with
// the caller's).
std::optional<SyncState> loadSyncState(const QString& path, QString& error,
                                       const std::function<void(SyncPair&)>& each = {});

// The state written a pair at a time, in the form loadSyncState reads (and
// earlier versions wrote), and put in place only by commit.
class SyncStateWriter {
public:
    SyncStateWriter(const QString& path, quint64 bookDevice, quint64 bookInode);
    SyncStateWriter(const SyncStateWriter&) = delete;
    SyncStateWriter& operator=(const SyncStateWriter&) = delete;
    void add(const SyncPair& pair);
    // False (with the reason) when the file could not be written.
    bool commit(QString& error);

private:
    void flush();

    QSaveFile file_;
    QByteArray buffer_;
    bool first_ = true;
};

// The SHA-256 of the bytes, kept raw; the state file has it in hex.
QByteArray cardHash(const QByteArray& bytes);

// One sync of a book at a time: an exclusive lock on a file in the book's
// state folder, dropped when the holder ends, however it ends.
class SyncLock {
public:
    SyncLock() = default;
    ~SyncLock();
    SyncLock(const SyncLock&) = delete;
    SyncLock& operator=(const SyncLock&) = delete;
    // False (with the reason) when another sync holds it or the folder
    // cannot be made.
    bool take(const QString& canonicalBook, QString& error);

private:
    int fd_ = -1;
};

}  // namespace qel
