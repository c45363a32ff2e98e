// The two-way sync of a book with a folder of cards. Every action comes from
// three states of each contact: as last synced, in the book now and in the
// folder now. The first sync pairs entries with cards of equal values and
// adds the rest of each side to the other; later ones carry every add, edit
// and delete across. An entry changed on both sides takes each side's
// changed fields; a field changed on both keeps the book's value, and the
// card as it was is kept whole in the state folder. An edit wins over a
// delete on the other side.
#pragma once

#include <QString>
#include <QStringList>

namespace qel {

struct SyncOptions {
    // A side that has become empty is taken as deleted whole only when asked.
    bool allowEmptying = false;
    // The caller holds the book's SyncLock already.
    bool locked = false;
};

struct SideCounts {
    int added = 0;
    int changed = 0;
    int deleted = 0;
};

struct SyncReport {
    QString book;  // as used: ".qel" added to a new book's bare name
    QString dir;
    bool createdBook = false;
    SideCounts inBook;  // what the sync did to the book
    SideCounts inCards;  // and to the folder
    int merged = 0;  // changed on both sides, in different fields
    QStringList conflicts;  // the files that keep each card that lost a field
    QStringList skipped;  // cards or entries not synced, and why
    QStringList notes;  // what waits for the next sync, and why
    QString failure;  // nothing was synced

    bool ok() const { return failure.isEmpty() && skipped.isEmpty(); }
};

SyncReport syncBookWithFolder(const QString& book, const QString& dir, const SyncOptions& options = {});

// What a sync did, for standard error.
QString syncSummary(const SyncReport& report);

}  // namespace qel
