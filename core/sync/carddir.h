// A folder of cards as vdirsyncer and khard keep it: one contact a file,
// any name ending in ".vcf"; every write goes to a temporary file in the
// same folder, renamed over the card, and only while the card is still as
// the sync read it.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace qel {

// What tells a changed file without reading it.
struct CardStamp {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    bool operator==(const CardStamp& o) const { return size == o.size && mtimeNs == o.mtimeNs && inode == o.inode; }
    bool operator!=(const CardStamp& o) const { return !(*this == o); }
};

struct CardFile {
    QString name;  // in the folder
    CardStamp stamp;
};

// The cards in the folder; nothing, with the reason in error, when it
// cannot be read. Hidden files, other names and what is not a regular file
// are no cards.
std::optional<std::vector<CardFile>> listCards(const QString& dir, QString& error);

// The largest card read; a card with a photo is far smaller.
constexpr qint64 kMaxCardFileBytes = qint64(8) << 20;

// The card's bytes and its stamp as read; nothing when it cannot be read.
std::optional<QByteArray> readCard(const QString& dir, const QString& name, CardStamp& stamp, QString& error);

enum class CardWrite {
    Done,
    ChangedMeanwhile,  // another program changed, added or removed the card since it was read
    Failed,
};
// Writes the card; expected is the stamp as read, or nothing for a new card,
// which never replaces a file of the same name. stamp gets the new stamp.
CardWrite writeCard(const QString& dir, const QString& name, const QByteArray& bytes,
                    const std::optional<CardStamp>& expected, CardStamp& stamp, QString& error);
// Puts every card written to the folder on the disk.
bool flushCards(const QString& dir);
CardWrite removeCard(const QString& dir, const QString& name, const CardStamp& expected, QString& error);

}  // namespace qel
