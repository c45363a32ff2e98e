#include "core/sync/booksync.h"

#include "core/book/bookschema.h"
#include "core/contacts/contactfields.h"
#include "core/sync/carddir.h"
#include "core/sync/syncedcard.h"
#include "core/sync/syncstate.h"
#include "engine/bookengine.h"
#include "engine/bookrows.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace qel {

namespace {

int at(Field f)
{
    return static_cast<int>(f);
}

FieldSet differing(const QStringList& a, const QStringList& b)
{
    FieldSet set;
    for (int i = 0; i < kFieldCount; ++i)
        if (a.value(i) != b.value(i))
            set.set(static_cast<std::size_t>(i));
    return set;
}

bool isBlankEntry(const QStringList& values)
{
    for (int i = 0; i < kFieldCount; ++i) {
        const bool type = i == at(Field::HPPC1) || i == at(Field::HPPC2);
        if (!values.value(i).isEmpty() && !(type && values.value(i) == kNoPhoneType))
            return false;
    }
    return true;
}

// Rows have no identity but their id, and SQLite gives the id of a deleted
// last row to the next one added: a row whose values differ from those
// synced under its id is the same entry only while it still looks like it,
// by its name or by most of what it held.
bool sameEntry(const QStringList& now, const QStringList& synced)
{
    if (now.value(at(Field::FirstName)) == synced.value(at(Field::FirstName))
        && now.value(at(Field::LastName)) == synced.value(at(Field::LastName)))
        return true;
    int filled = 0;
    int kept = 0;
    for (int i = 0; i < kFieldCount; ++i) {
        if (i == at(Field::HPPC1) || i == at(Field::HPPC2) || synced.value(i).isEmpty())
            continue;
        ++filled;
        kept += now.value(i) == synced.value(i) ? 1 : 0;
    }
    return filled > 0 && kept * 2 > filled;
}

QString keyOf(const QStringList& values)
{
    return values.join(QChar(0x1F));
}

QString entryName(const QStringList& values)
{
    const QString name = QStringList{values.value(at(Field::FirstName)), values.value(at(Field::LastName))}
                             .join(QLatin1Char(' '))
                             .trimmed();
    return name.isEmpty() ? QStringLiteral("(no name)") : name;
}

// The mapping's cuts ("Notes cut from 250 to 200 characters") of these
// fields alone.
QStringList cutsOf(const QStringList& cuts, const FieldSet& fields)
{
    QStringList kept;
    for (const QString& cut : cuts)
        for (const ContactField& f : contactFields())
            if (hasField(fields, f.field) && cut.startsWith(QLatin1String(f.caption) + QLatin1String(" cut from ")))
                kept << cut;
    return kept;
}

// One contact's part in this sync: what to do on each side and what to
// remember after, or, when a step does not happen, what was remembered.
struct Plan {
    std::optional<SyncPair> before;
    std::optional<SyncPair> after;

    enum class BookStep {
        None,
        Update,
        Remove,
        Insert
    } book = BookStep::None;
    qint64 row = 0;
    QStringList expected;
    QStringList values;

    enum class CardStep {
        None,
        Rewrite,
        Create,
        Delete
    } card = CardStep::None;
    QString file;
    std::optional<CardStamp> stamp;
    QByteArray bytes;
    QByteArray conflictCard;  // the card as it was, when it lost a field

    bool merged = false;
    QString cutNote;
    bool failed = false;
};

struct Card {
    CardFile file;
    std::optional<QByteArray> bytes;
    std::optional<CardEntry> entry;
    QString unreadable;
};

class Sync {
public:
    Sync(const QString& book, const QString& dir, const SyncOptions& options) : options_(options)
    {
        report_.book = book;
        report_.dir = dir;
    }
    SyncReport run();

private:
    bool openBook();
    bool readFolder();
    void planPairs(SyncState& state);
    void planUnpaired();
    bool applyBook();
    bool applyCards();
    bool readCardBytes(Card& card);
    void pairOf(Plan& plan, qint64 row, const QStringList& bookValues, const Card& card, const QByteArray& bytes,
                const CardEntry& entry);
    QString conflictFile(const QString& file);

    SyncOptions options_;
    SyncReport report_;
    QString canonicalBook_;
    QString canonicalDir_;
    std::unique_ptr<Database> db_;
    std::vector<BookRow> rows_;
    std::map<qint64, std::size_t> rowById_;
    std::vector<Card> cards_;
    QHash<QString, std::size_t> cardByName_;
    QSet<qint64> pairedRows_;
    QSet<QString> pairedCards_;
    std::vector<Plan> plans_;
    struct stat bookStat_ { };
};

bool Sync::openBook()
{
    const QString path = bookFileName(report_.book);
    report_.book = path;
    const QFileInfo info(path);
    if (!info.exists()) {
        db_ = createBookFile(path);
        report_.createdBook = true;
    } else if (!info.isFile()) {
        report_.failure = QStringLiteral("The book %1 is not a regular file.").arg(path);
        return false;
    } else {
        // As a second program opens it: beside a running QelAddress, each
        // write only where the other has not written since.
        db_ = Database::open(path);
    }
    if (db_->isReadOnly()) {
        report_.failure = QStringLiteral("The book %1 cannot be written: it or its folder is read-only.").arg(path);
        return false;
    }
    canonicalBook_ = QFileInfo(path).canonicalFilePath();
    if (::stat(QFile::encodeName(canonicalBook_).constData(), &bookStat_) != 0) {
        report_.failure = QStringLiteral("Cannot read the book %1.").arg(path);
        return false;
    }
    rows_ = readBookRows(*db_, kBookTable, bookColumnNames());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rowById_[rows_[i].id] = i;
    return true;
}

bool Sync::readFolder()
{
    const QFileInfo info(report_.dir);
    if (!info.exists() && !QDir().mkpath(report_.dir)) {
        report_.failure = QStringLiteral("Cannot make the folder %1.").arg(report_.dir);
        return false;
    }
    if (!QFileInfo(report_.dir).isDir()) {
        report_.failure = QStringLiteral("%1 is not a folder.").arg(report_.dir);
        return false;
    }
    canonicalDir_ = QFileInfo(report_.dir).canonicalFilePath();
    QString error;
    std::optional<std::vector<CardFile>> files = listCards(canonicalDir_, error);
    if (!files) {
        report_.failure = error;
        return false;
    }
    // In name order, so that what a sync says comes in the same order each time.
    std::sort(files->begin(), files->end(), [](const CardFile& a, const CardFile& b) { return a.name < b.name; });
    for (CardFile& f : *files) {
        cardByName_.insert(f.name, cards_.size());
        cards_.push_back({std::move(f), std::nullopt, std::nullopt, QString()});
    }
    return true;
}

bool Sync::readCardBytes(Card& card)
{
    if (card.bytes)
        return true;
    if (!card.unreadable.isEmpty())
        return false;
    QString error;
    CardStamp stamp;
    card.bytes = readCard(canonicalDir_, card.file.name, stamp, error);
    if (!card.bytes) {
        card.unreadable = error;
        return false;
    }
    card.file.stamp = stamp;
    card.entry = cardEntry(*card.bytes);
    return true;
}

void Sync::pairOf(Plan& plan, qint64 row, const QStringList& bookValues, const Card& card, const QByteArray& bytes,
                  const CardEntry& entry)
{
    SyncPair p;
    p.row = row;
    p.book = bookValues;
    p.file = card.file.name;
    p.stamp = card.file.stamp;
    p.hash = cardHash(bytes);
    p.card = entry.entry.values();
    plan.after = std::move(p);
}

void Sync::planPairs(SyncState& state)
{
    for (const SyncPair& p : state.pairs) {
        if (pairedRows_.contains(p.row) || pairedCards_.contains(p.file))
            continue;  // never two pairs of one entry or one card
        Plan plan;
        plan.before = p;

        // The book's side.
        const auto rowIt = rowById_.find(p.row);
        const BookRow* row = nullptr;
        if (rowIt != rowById_.end()) {
            const BookRow& r = rows_[rowIt->second];
            if (r.values == p.book || sameEntry(r.values, p.book))
                row = &r;
        }
        const FieldSet bookChanged = row ? differing(row->values, p.book) : FieldSet();

        // The folder's side: read only when its stamp has changed.
        const auto cardIt = cardByName_.find(p.file);
        Card* card = cardIt != cardByName_.end() ? &cards_[*cardIt] : nullptr;
        bool cardChanged = false;
        if (card && card->file.stamp != p.stamp) {
            if (!readCardBytes(*card)) {
                report_.notes << QStringLiteral("%1: %2; it is synced next time.").arg(p.file, card->unreadable);
                pairedRows_.insert(p.row);
                pairedCards_.insert(p.file);
                plan.after = p;  // as it was, for the next sync to look at again
                plans_.push_back(std::move(plan));
                continue;
            }
            cardChanged = cardHash(*card->bytes) != p.hash;
        }
        if (row)
            pairedRows_.insert(p.row);
        if (card)
            pairedCards_.insert(p.file);

        if (card && cardChanged && !card->entry) {
            report_.skipped << QStringLiteral("%1: it no longer holds a card with a name, a number, an e-mail or an "
                                              "address; the entry %2 is kept as it was.")
                                   .arg(p.file, entryName(row ? row->values : p.book));
            // Paired still: the entry is neither sent out again as a new
            // card nor deleted.
            plan.after = p;
            plans_.push_back(std::move(plan));
            continue;
        }
        const FieldSet cardFields = cardChanged ? differing(card->entry->entry.values(), p.card) : FieldSet();

        if (!row && !card) {
            plans_.push_back(std::move(plan));  // gone from both: forgotten
            continue;
        }
        if (!row) {
            if (!cardChanged) {
                plan.card = Plan::CardStep::Delete;
                plan.file = p.file;
                plan.stamp = card->file.stamp;
            } else {
                // Deleted in the book, edited in the folder: the edit wins.
                plan.book = Plan::BookStep::Insert;
                plan.values = card->entry->entry.values();
                pairOf(plan, 0, plan.values, *card, *card->bytes, *card->entry);
                report_.notes << QStringLiteral("%1 was deleted in the book but changed in %2: it is back in the book.")
                                     .arg(entryName(plan.values), p.file);
            }
            plans_.push_back(std::move(plan));
            continue;
        }
        if (!card) {
            if (bookChanged.none()) {
                plan.book = Plan::BookStep::Remove;
                plan.row = row->id;
                plan.expected = row->values;
            } else {
                // Deleted in the folder, edited in the book: the edit wins.
                const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
                plan.card = Plan::CardStep::Create;
                plan.file = uid + QLatin1String(".vcf");
                plan.bytes = newCard(Entry::fromValues(row->values), uid);
                SyncPair after = p;
                after.book = row->values;
                after.file = plan.file;
                plan.after = after;
                report_.notes << QStringLiteral(
                                     "%1 was deleted in the folder but changed in the book: its card is back.")
                                     .arg(entryName(row->values));
            }
            plans_.push_back(std::move(plan));
            continue;
        }

        // Both are there.
        if (!cardChanged && bookChanged.none()) {
            if (card->file.stamp != p.stamp) {  // touched, not changed
                SyncPair after = p;
                after.stamp = card->file.stamp;
                plan.after = after;
            } else {
                plan.after = p;
            }
            plans_.push_back(std::move(plan));
            continue;
        }
        // The book changed: the card is read to be rewritten.
        if (!readCardBytes(*card) || !card->entry) {
            report_.notes << QStringLiteral("%1: %2; it is synced next time.")
                                 .arg(p.file,
                                      card->unreadable.isEmpty() ? QStringLiteral("it holds no card")
                                                                 : card->unreadable);
            plan.after = p;
            plans_.push_back(std::move(plan));
            continue;
        }
        const QStringList cardValues = card->entry->entry.values();
        QStringList merged = row->values;
        bool conflict = false;
        for (int i = 0; i < kFieldCount; ++i) {
            const auto f = static_cast<std::size_t>(i);
            if (!cardFields.test(f))
                continue;
            if (!bookChanged.test(f))
                merged[i] = cardValues[i];
            else if (row->values[i] != cardValues[i])
                conflict = true;  // the book's value stays
        }
        if (merged != row->values) {
            plan.book = Plan::BookStep::Update;
            plan.row = row->id;
            plan.expected = row->values;
            plan.values = merged;
            // A value the card changed that the book holds cut is told, as
            // when the card came in.
            const QStringList cuts = cutsOf(card->entry->cuts, differing(merged, row->values));
            if (!cuts.isEmpty())
                plan.cutNote = QStringLiteral("%1: %2; the card keeps the whole text.")
                                   .arg(p.file, cuts.join(QLatin1String("; ")));
        }
        // The card takes the fields the book changed, and keeps the rest as
        // it has them (a value the book holds cut stays whole).
        FieldSet toCard;
        for (int i = 0; i < kFieldCount; ++i)
            if (bookChanged.test(static_cast<std::size_t>(i)) && merged[i] != cardValues[i])
                toCard.set(static_cast<std::size_t>(i));
        SyncPair after = p;
        after.book = merged;
        after.stamp = card->file.stamp;
        after.hash = cardHash(*card->bytes);
        after.card = cardValues;
        plan.after = after;
        if (toCard.any()) {
            plan.card = Plan::CardStep::Rewrite;
            plan.file = p.file;
            plan.stamp = card->file.stamp;
            plan.bytes = rewriteCard(*card->bytes, Entry::fromValues(merged), toCard);
        }
        if (conflict)
            plan.conflictCard = *card->bytes;
        plan.merged = merged != row->values && toCard.any() && !conflict;
        plans_.push_back(std::move(plan));
    }
}

void Sync::planUnpaired()
{
    // Cards not paired, by the values they give, to pair with entries of the
    // same values before anything is added.
    QMultiHash<QString, std::size_t> byValues;
    std::vector<std::size_t> unpaired;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        Card& c = cards_[i];
        if (pairedCards_.contains(c.file.name))
            continue;
        if (!readCardBytes(c)) {
            report_.skipped << QStringLiteral("%1: %2.").arg(c.file.name, c.unreadable);
            continue;
        }
        if (!c.entry) {
            report_.skipped << QStringLiteral("%1: it holds no card with a name, a number, an e-mail or an address.")
                                   .arg(c.file.name);
            continue;
        }
        unpaired.push_back(i);
        byValues.insert(keyOf(c.entry->entry.values()), i);
    }
    QSet<std::size_t> taken;
    auto takeCard = [&](const QString& key) -> std::optional<std::size_t> {
        for (auto it = byValues.find(key); it != byValues.end() && it.key() == key; ++it) {
            if (!taken.contains(*it)) {
                taken.insert(*it);
                return *it;
            }
        }
        return std::nullopt;
    };
    for (const BookRow& r : rows_) {
        if (pairedRows_.contains(r.id) || isBlankEntry(r.values))
            continue;
        const Entry entry = Entry::fromValues(r.values);
        std::optional<std::size_t> match = takeCard(keyOf(r.values));
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray card = newCard(entry, uid);
        if (!match) {
            // An entry that went out as a card and came back as it was.
            if (const std::optional<CardEntry> back = cardEntry(card))
                match = takeCard(keyOf(back->entry.values()));
        }
        Plan plan;
        if (match) {
            const Card& c = cards_[*match];
            pairOf(plan, r.id, r.values, c, *c.bytes, *c.entry);
        } else {
            plan.card = Plan::CardStep::Create;
            plan.file = uid + QLatin1String(".vcf");
            plan.bytes = card;
            SyncPair after;
            after.row = r.id;
            after.book = r.values;
            after.file = plan.file;
            plan.after = after;
        }
        plans_.push_back(std::move(plan));
    }
    for (std::size_t i : unpaired) {
        if (taken.contains(i))
            continue;
        const Card& c = cards_[i];
        Plan plan;
        plan.book = Plan::BookStep::Insert;
        plan.values = c.entry->entry.values();
        pairOf(plan, 0, plan.values, c, *c.bytes, *c.entry);
        if (!c.entry->cuts.isEmpty())
            plan.cutNote = QStringLiteral("%1: %2; the card keeps the whole text.")
                               .arg(c.file.name, c.entry->cuts.join(QLatin1String("; ")));
        plans_.push_back(std::move(plan));
    }
}

bool Sync::applyBook()
{
    bool any = false;
    for (const Plan& p : plans_)
        any = any || p.book != Plan::BookStep::None;
    if (!any)
        return true;
    RowEditor editor(*db_, kBookTable, bookColumnNames());
    SideCounts counts;
    // The row no longer holds what was read: another program saved it.
    const auto changedElsewhere = [this](Plan& p) {
        p.failed = true;
        report_.notes << QStringLiteral("%1 was changed in another program during the sync; it is synced next time.")
                             .arg(entryName(p.expected));
    };
    for (Plan& p : plans_) {
        switch (p.book) {
        case Plan::BookStep::None: break;
        case Plan::BookStep::Insert:
            p.after->row = editor.insert(p.values);
            ++counts.added;
            break;
        case Plan::BookStep::Update:
            if (editor.update(p.row, p.expected, p.values))
                ++counts.changed;
            else
                changedElsewhere(p);
            break;
        case Plan::BookStep::Remove:
            if (editor.remove(p.row, p.expected))
                ++counts.deleted;
            else
                changedElsewhere(p);
            break;
        }
    }
    editor.commit();
    report_.inBook = counts;
    return true;
}

QString Sync::conflictFile(const QString& file)
{
    const QString folder = bookStateFolder(canonicalBook_) + QLatin1String("/conflicts");
    QDir().mkpath(folder);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QStringLiteral("%1/%2-%3").arg(folder, stamp, file);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QStringLiteral("%1/%2-%3-%4").arg(folder, stamp).arg(n).arg(file);
    return path;
}

bool Sync::applyCards()
{
    bool wrote = false;
    for (Plan& p : plans_) {
        if (p.failed || p.card == Plan::CardStep::None)
            continue;
        if (!p.conflictCard.isEmpty()) {
            const QString path = conflictFile(p.file);
            QSaveFile out(path);
            if (out.open(QIODevice::WriteOnly) && out.write(p.conflictCard) == p.conflictCard.size() && out.commit()) {
                report_.conflicts << path;
            } else {
                // Without the loser kept, the card is not overwritten.
                p.failed = true;
                report_.skipped
                    << QStringLiteral("%1: the card lost a field, but cannot be kept in %2.").arg(p.file, path);
                continue;
            }
        }
        QString error;
        CardStamp stamp;
        wrote = true;
        const CardWrite result = p.card == Plan::CardStep::Delete
            ? removeCard(canonicalDir_, p.file, *p.stamp, error)
            : writeCard(canonicalDir_, p.file, p.bytes, p.card == Plan::CardStep::Create ? std::nullopt : p.stamp,
                        stamp, error);
        if (result == CardWrite::ChangedMeanwhile) {
            p.failed = true;
            report_.notes << QStringLiteral(
                                 "%1 was changed by another program during the sync; it is synced next time.")
                                 .arg(p.file);
            continue;
        }
        if (result == CardWrite::Failed) {
            p.failed = true;
            report_.skipped << error;
            continue;
        }
        switch (p.card) {
        case Plan::CardStep::Delete: ++report_.inCards.deleted; break;
        case Plan::CardStep::Create: ++report_.inCards.added; break;
        case Plan::CardStep::Rewrite: ++report_.inCards.changed; break;
        case Plan::CardStep::None: break;
        }
        if (p.after) {
            p.after->stamp = stamp;
            p.after->hash = cardHash(p.bytes);
            const std::optional<CardEntry> written = cardEntry(p.bytes);
            p.after->card = written ? written->entry.values() : p.after->book;
        }
    }
    return wrote;
}

SyncReport Sync::run()
{
    try {
        // Nothing is made while the other path is wrong.
        if (QFileInfo::exists(report_.dir) && !QFileInfo(report_.dir).isDir()) {
            report_.failure = QStringLiteral("%1 is not a folder.").arg(report_.dir);
            return report_;
        }
        if (!openBook() || !readFolder())
            return report_;
        SyncLock lock;
        QString error;
        if (!options_.locked && !lock.take(canonicalBook_, error)) {
            report_.failure = error;
            return report_;
        }
        const QString statePath = pairsFile(canonicalBook_, canonicalDir_);
        std::optional<SyncState> state = loadSyncState(statePath, error);
        if (!state) {
            report_.failure = error;
            return report_;
        }
        const SyncState loaded = *state;
        if (!state->pairs.empty()
            && (state->bookDevice != quint64(bookStat_.st_dev) || state->bookInode != quint64(bookStat_.st_ino))) {
            report_.notes << QStringLiteral("The book is another file than the one last synced with this folder: its "
                                            "entries were paired anew with the cards.");
            state->pairs.clear();
        }
        // A side with nothing left is more often a folder not mounted or a
        // book replaced than a wish to delete every contact.
        const std::size_t synced = state->pairs.size();
        const bool bookEmpty =
            std::all_of(rows_.begin(), rows_.end(), [](const BookRow& r) { return isBlankEntry(r.values); });
        if (synced > 0 && !options_.allowEmptying && (bookEmpty || cards_.empty())) {
            report_.failure = bookEmpty
                ? QStringLiteral("The book %1 has no entries, but %2 were synced with %3 before; nothing was synced. "
                                 "To delete their cards too, sync with --delete-all.")
                      .arg(report_.book)
                      .arg(synced)
                      .arg(report_.dir)
                : QStringLiteral("The folder %1 has no cards, but %2 were synced with %3 before; nothing was synced. "
                                 "To delete their entries too, sync with --delete-all.")
                      .arg(report_.dir)
                      .arg(synced)
                      .arg(report_.book);
            return report_;
        }
        // A book in which not one of several entries synced is left is
        // another book under the old name: paired anew, nothing deleted.
        if (synced > 1 && !bookEmpty) {
            bool any = false;
            for (const SyncPair& p : state->pairs) {
                const auto it = rowById_.find(p.row);
                any = any
                    || (it != rowById_.end()
                        && (rows_[it->second].values == p.book || sameEntry(rows_[it->second].values, p.book)));
            }
            if (!any) {
                report_.notes << QStringLiteral("No entry of the book is one synced before: its entries were paired "
                                                "anew with the cards.");
                state->pairs.clear();
            }
        }

        planPairs(*state);
        planUnpaired();
        applyBook();
        // What was written is on the disk before the state says so.
        if (applyCards())
            flushCards(canonicalDir_);

        SyncState next;
        next.bookDevice = bookStat_.st_dev;
        next.bookInode = bookStat_.st_ino;
        int merged = 0;
        for (const Plan& p : plans_) {
            const std::optional<SyncPair>& keep = p.failed ? p.before : p.after;
            if (keep)
                next.pairs.push_back(*keep);
            if (!p.failed) {
                merged += p.merged ? 1 : 0;
                if (!p.cutNote.isEmpty())
                    report_.notes << p.cutNote;
            }
        }
        report_.merged = merged;
        // Nothing changed, nothing written: a sync that finds nothing to do
        // costs a look at the folder and the book.
        if (!(next == loaded) && !saveSyncState(statePath, next, error))
            report_.failure = error;
    } catch (const EngineError& e) {
        report_.failure = QStringLiteral("Nothing was synced: %1").arg(e.message());
    }
    return report_;
}

QString counts(const SideCounts& c)
{
    return QStringLiteral("%1 added, %2 changed, %3 deleted").arg(c.added).arg(c.changed).arg(c.deleted);
}

}  // namespace

SyncReport syncBookWithFolder(const QString& book, const QString& dir, const SyncOptions& options)
{
    return Sync(book, dir, options).run();
}

QString syncSummary(const SyncReport& r)
{
    QString text;
    if (!r.failure.isEmpty())
        return QStringLiteral("qeladdress: %1\n").arg(r.failure);
    text += QStringLiteral("Synced %1 with %2%3.\n")
                .arg(r.book, r.dir, r.createdBook ? QStringLiteral(" (new book)") : QString());
    text += QStringLiteral("In the book: %1.\n").arg(counts(r.inBook));
    text += QStringLiteral("In the folder: %1.\n").arg(counts(r.inCards));
    text += QStringLiteral("Merged: %1 (changed on both sides, in different fields).\n").arg(r.merged);
    text += QStringLiteral("Conflicts: %1").arg(r.conflicts.size());
    if (r.conflicts.isEmpty()) {
        text += QLatin1String(".\n");
    } else {
        text += QStringLiteral(" changed on both sides in the same field; the book's value was kept, and each card as "
                               "it was is in:\n");
        for (const QString& c : r.conflicts)
            text += QLatin1String("  ") + c + QLatin1Char('\n');
    }
    for (const QString& n : r.notes)
        text += n + QLatin1Char('\n');
    if (!r.skipped.isEmpty()) {
        text += QStringLiteral("Not synced: %1\n").arg(r.skipped.size());
        for (const QString& s : r.skipped)
            text += QLatin1String("  ") + s + QLatin1Char('\n');
    }
    return text;
}

}  // namespace qel
