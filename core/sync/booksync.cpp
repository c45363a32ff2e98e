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
#include <memory>
#include <optional>
#include <utility>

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

// What a sync does to one contact besides remembering it.
struct Steps {
    enum class BookStep {
        None,
        Update,
        Remove,
        Insert
    } book = BookStep::None;
    qint64 row = 0;
    PackedValues expected;
    PackedValues values;  // to write to the row, or of the entry a new card is made of

    enum class CardStep {
        None,
        Rewrite,
        Create,
        Delete
    } card = CardStep::None;
    QString file;  // a new card's is its UID and ".vcf"
    std::optional<CardStamp> stamp;
    QByteArray bytes;  // a rewritten card; a new one is made as it is written
    QByteArray conflictCard;  // the card as it was, when it lost a field

    bool merged = false;
    QString cutNote;
};

// One contact's part in this sync: what to remember after, or, when a step
// does not happen, what was remembered. Most contacts of a large book need
// no step, and carry none.
struct Plan {
    const SyncPair* before = nullptr;  // in the loaded state, which outlives the plans
    std::unique_ptr<SyncPair> after;
    bool asBefore = false;  // after is before
    bool failed = false;
    std::unique_ptr<Steps> steps;

    void keepAsIs() { asBefore = true; }
    void setAfter(SyncPair p) { after = std::make_unique<SyncPair>(std::move(p)); }
    Steps& step()
    {
        if (!steps)
            steps = std::make_unique<Steps>();
        return *steps;
    }
    Steps::BookStep bookStep() const { return steps ? steps->book : Steps::BookStep::None; }
    Steps::CardStep cardStep() const { return steps ? steps->card : Steps::CardStep::None; }
    const SyncPair* kept() const { return failed || asBefore ? before : after.get(); }
};

// A book row as the sync keeps it: packed, and whether it is blank, known
// as it is read.
struct Row {
    qint64 id = 0;
    PackedValues values;
    bool blank = false;
};

// A card as read: held only while its contact is planned.
struct CardRead {
    QByteArray bytes;
    std::optional<CardEntry> entry;
};

// A card that pairs with no entry of the state: what pairing or adding it
// needs, without its bytes.
struct LooseCard {
    std::size_t card = 0;
    PackedValues values;
    QByteArray hash;
    QStringList cuts;
};

SyncPair pairOf(qint64 row, const PackedValues& book, const CardFile& file, const QByteArray& hash,
                const PackedValues& card)
{
    SyncPair p;
    p.row = row;
    p.book = book;
    p.file = file.name;
    p.stamp = file.stamp;
    p.hash = hash;
    p.setCard(card);
    return p;
}

FieldSet differing(const PackedValues& a, const PackedValues& b)
{
    return a == b ? FieldSet() : differing(a.list(), b.list());
}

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
    const Row* rowOf(qint64 id) const;
    bool isSameEntry(const Row& row, const SyncPair& p) const
    {
        return row.values == p.book || sameEntry(row.values.list(), p.book.list());
    }
    void planPairs(const SyncState& state);
    void planUnpaired();
    bool applyBook();
    bool applyCards();
    std::optional<CardRead> readCardFile(CardFile& card, QString& unreadable);
    QString conflictFile(const QString& file);
    bool stateChanged(const SyncState& loaded) const;

    SyncOptions options_;
    SyncReport report_;
    QString canonicalBook_;
    QString canonicalDir_;
    std::unique_ptr<Database> db_;
    std::vector<Row> rows_;  // in row id order
    std::vector<CardFile> cards_;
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
    forEachBookRow(*db_, kBookTable, bookColumnNames(), [this](qint64 id, const QStringList& values) {
        rows_.push_back({id, PackedValues(values), isBlankEntry(values)});
    });
    return true;
}

const Row* Sync::rowOf(qint64 id) const
{
    const auto it =
        std::lower_bound(rows_.begin(), rows_.end(), id, [](const Row& r, qint64 wanted) { return r.id < wanted; });
    return it != rows_.end() && it->id == id ? &*it : nullptr;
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
    cards_ = std::move(*files);
    cardByName_.reserve(static_cast<qsizetype>(cards_.size()));
    for (std::size_t i = 0; i < cards_.size(); ++i)
        cardByName_.insert(cards_[i].name, i);
    return true;
}

std::optional<CardRead> Sync::readCardFile(CardFile& card, QString& unreadable)
{
    CardStamp stamp;
    std::optional<QByteArray> bytes = readCard(canonicalDir_, card.name, stamp, unreadable);
    if (!bytes)
        return std::nullopt;
    card.stamp = stamp;
    CardRead read;
    read.entry = cardEntry(*bytes);
    read.bytes = std::move(*bytes);
    return read;
}

void Sync::planPairs(const SyncState& state)
{
    for (const SyncPair& p : state.pairs) {
        if (pairedRows_.contains(p.row) || pairedCards_.contains(p.file))
            continue;  // never two pairs of one entry or one card
        Plan plan;
        plan.before = &p;

        // The book's side.
        const Row* row = rowOf(p.row);
        if (row && !isSameEntry(*row, p))
            row = nullptr;
        const FieldSet bookChanged = row ? differing(row->values, p.book) : FieldSet();

        // The folder's side: read only when its stamp has changed, and
        // dropped once this contact is planned.
        const auto cardIt = cardByName_.find(p.file);
        CardFile* card = cardIt != cardByName_.end() ? &cards_[*cardIt] : nullptr;
        std::optional<CardRead> read;
        QString unreadable;
        const auto readOnce = [&]() -> bool {
            if (!read && unreadable.isEmpty())
                read = readCardFile(*card, unreadable);
            return read.has_value();
        };
        bool cardChanged = false;
        if (card && card->stamp != p.stamp) {
            if (!readOnce()) {
                report_.notes << QStringLiteral("%1: %2; it is synced next time.").arg(p.file, unreadable);
                pairedRows_.insert(p.row);
                pairedCards_.insert(p.file);
                plan.keepAsIs();  // for the next sync to look at again
                plans_.push_back(std::move(plan));
                continue;
            }
            cardChanged = cardHash(read->bytes) != p.hash;
        }
        if (row)
            pairedRows_.insert(p.row);
        if (card)
            pairedCards_.insert(p.file);

        if (card && cardChanged && !read->entry) {
            report_.skipped << QStringLiteral("%1: it no longer holds a card with a name, a number, an e-mail or an "
                                              "address; the entry %2 is kept as it was.")
                                   .arg(p.file, entryName((row ? row->values : p.book).list()));
            // Paired still: the entry is neither sent out again as a new
            // card nor deleted.
            plan.keepAsIs();
            plans_.push_back(std::move(plan));
            continue;
        }
        const QStringList cardValues = cardChanged ? read->entry->entry.values() : QStringList();
        const FieldSet cardFields = cardChanged ? differing(cardValues, p.card.list()) : FieldSet();

        if (!row && !card) {
            plans_.push_back(std::move(plan));  // gone from both: forgotten
            continue;
        }
        if (!row) {
            Steps& s = plan.step();
            if (!cardChanged) {
                s.card = Steps::CardStep::Delete;
                s.file = p.file;
                s.stamp = card->stamp;
            } else {
                // Deleted in the book, edited in the folder: the edit wins.
                s.book = Steps::BookStep::Insert;
                s.values = PackedValues(cardValues);
                plan.setAfter(pairOf(0, s.values, *card, cardHash(read->bytes), s.values));
                report_.notes << QStringLiteral("%1 was deleted in the book but changed in %2: it is back in the book.")
                                     .arg(entryName(cardValues), p.file);
            }
            plans_.push_back(std::move(plan));
            continue;
        }
        if (!card) {
            Steps& s = plan.step();
            if (bookChanged.none()) {
                s.book = Steps::BookStep::Remove;
                s.row = row->id;
                s.expected = row->values;
            } else {
                // Deleted in the folder, edited in the book: the edit wins.
                s.card = Steps::CardStep::Create;
                s.file = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1String(".vcf");
                s.values = row->values;
                SyncPair after = p;
                after.book = row->values;
                after.file = s.file;
                plan.setAfter(std::move(after));
                report_.notes << QStringLiteral(
                                     "%1 was deleted in the folder but changed in the book: its card is back.")
                                     .arg(entryName(row->values.list()));
            }
            plans_.push_back(std::move(plan));
            continue;
        }

        // Both are there.
        if (!cardChanged && bookChanged.none()) {
            if (card->stamp != p.stamp) {  // touched, not changed
                SyncPair after = p;
                after.stamp = card->stamp;
                plan.setAfter(std::move(after));
            } else {
                plan.keepAsIs();
            }
            plans_.push_back(std::move(plan));
            continue;
        }
        // The book changed: the card is read to be rewritten.
        if (!readOnce() || !read->entry) {
            report_.notes << QStringLiteral("%1: %2; it is synced next time.")
                                 .arg(p.file, unreadable.isEmpty() ? QStringLiteral("it holds no card") : unreadable);
            plan.keepAsIs();
            plans_.push_back(std::move(plan));
            continue;
        }
        const QStringList rowValues = row->values.list();
        const QStringList now = read->entry->entry.values();
        QStringList merged = rowValues;
        bool conflict = false;
        for (int i = 0; i < kFieldCount; ++i) {
            const auto f = static_cast<std::size_t>(i);
            if (!cardFields.test(f))
                continue;
            if (!bookChanged.test(f))
                merged[i] = now[i];
            else if (rowValues[i] != now[i])
                conflict = true;  // the book's value stays
        }
        Steps& s = plan.step();
        if (merged != rowValues) {
            s.book = Steps::BookStep::Update;
            s.row = row->id;
            s.expected = row->values;
            s.values = PackedValues(merged);
            // A value the card changed that the book holds cut is told, as
            // when the card came in.
            const QStringList cuts = cutsOf(read->entry->cuts, differing(merged, rowValues));
            if (!cuts.isEmpty())
                s.cutNote = QStringLiteral("%1: %2; the card keeps the whole text.")
                                .arg(p.file, cuts.join(QLatin1String("; ")));
        }
        // The card takes the fields the book changed, and keeps the rest as
        // it has them (a value the book holds cut stays whole).
        FieldSet toCard;
        for (int i = 0; i < kFieldCount; ++i)
            if (bookChanged.test(static_cast<std::size_t>(i)) && merged[i] != now[i])
                toCard.set(static_cast<std::size_t>(i));
        plan.setAfter(pairOf(p.row, merged == rowValues ? row->values : PackedValues(merged), *card,
                             cardHash(read->bytes), PackedValues(now)));
        if (toCard.any()) {
            s.card = Steps::CardStep::Rewrite;
            s.file = p.file;
            s.stamp = card->stamp;
            s.bytes = rewriteCard(read->bytes, Entry::fromValues(merged), toCard);
        }
        if (conflict)
            s.conflictCard = read->bytes;
        s.merged = merged != rowValues && toCard.any() && !conflict;
        plans_.push_back(std::move(plan));
    }
}

void Sync::planUnpaired()
{
    // Cards not paired, by the values they give, to pair with entries of the
    // same values before anything is added.
    QMultiHash<QByteArray, std::size_t> byValues;
    std::vector<LooseCard> loose;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        CardFile& c = cards_[i];
        if (pairedCards_.contains(c.name))
            continue;
        QString unreadable;
        const std::optional<CardRead> read = readCardFile(c, unreadable);
        if (!read) {
            report_.skipped << QStringLiteral("%1: %2.").arg(c.name, unreadable);
            continue;
        }
        if (!read->entry) {
            report_.skipped
                << QStringLiteral("%1: it holds no card with a name, a number, an e-mail or an address.").arg(c.name);
            continue;
        }
        LooseCard l{i, PackedValues(read->entry->entry.values()), cardHash(read->bytes), read->entry->cuts};
        byValues.insert(l.values.bytes(), loose.size());
        loose.push_back(std::move(l));
    }
    QSet<std::size_t> taken;
    auto takeCard = [&](const QByteArray& key) -> std::optional<std::size_t> {
        for (auto it = byValues.find(key); it != byValues.end() && it.key() == key; ++it) {
            if (!taken.contains(*it)) {
                taken.insert(*it);
                return *it;
            }
        }
        return std::nullopt;
    };
    for (const Row& r : rows_) {
        if (pairedRows_.contains(r.id) || r.blank)
            continue;
        std::optional<std::size_t> match = takeCard(r.values.bytes());
        // Made only for an entry no card matches as it stands.
        const QString uid = match ? QString() : QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!match && !byValues.isEmpty()) {
            // An entry that went out as a card and came back as it was.
            if (const std::optional<CardEntry> back = cardEntry(newCard(Entry::fromValues(r.values.list()), uid)))
                match = takeCard(PackedValues(back->entry.values()).bytes());
        }
        Plan plan;
        if (match) {
            const LooseCard& l = loose[*match];
            plan.setAfter(pairOf(r.id, r.values, cards_[l.card], l.hash, l.values));
        } else {
            Steps& s = plan.step();
            s.card = Steps::CardStep::Create;
            s.file = uid + QLatin1String(".vcf");
            s.values = r.values;
            SyncPair after;
            after.row = r.id;
            after.book = r.values;
            after.file = s.file;
            plan.setAfter(std::move(after));
        }
        plans_.push_back(std::move(plan));
    }
    for (std::size_t i = 0; i < loose.size(); ++i) {
        if (taken.contains(i))
            continue;
        const LooseCard& l = loose[i];
        const CardFile& c = cards_[l.card];
        Plan plan;
        Steps& s = plan.step();
        s.book = Steps::BookStep::Insert;
        s.values = l.values;
        plan.setAfter(pairOf(0, l.values, c, l.hash, l.values));
        if (!l.cuts.isEmpty())
            s.cutNote =
                QStringLiteral("%1: %2; the card keeps the whole text.").arg(c.name, l.cuts.join(QLatin1String("; ")));
        plans_.push_back(std::move(plan));
    }
}

bool Sync::applyBook()
{
    const bool any =
        std::any_of(plans_.begin(), plans_.end(), [](const Plan& p) { return p.bookStep() != Steps::BookStep::None; });
    if (!any)
        return true;
    RowEditor editor(*db_, kBookTable, bookColumnNames());
    SideCounts counts;
    // The row no longer holds what was read: another program saved it.
    const auto changedElsewhere = [this](Plan& p) {
        p.failed = true;
        report_.notes << QStringLiteral("%1 was changed in another program during the sync; it is synced next time.")
                             .arg(entryName(p.steps->expected.list()));
    };
    for (Plan& p : plans_) {
        switch (p.bookStep()) {
        case Steps::BookStep::None: break;
        case Steps::BookStep::Insert:
            p.after->row = editor.insert(p.steps->values.list());
            ++counts.added;
            break;
        case Steps::BookStep::Update:
            if (editor.update(p.steps->row, p.steps->expected.list(), p.steps->values.list()))
                ++counts.changed;
            else
                changedElsewhere(p);
            break;
        case Steps::BookStep::Remove:
            if (editor.remove(p.steps->row, p.steps->expected.list()))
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
        if (p.failed || p.cardStep() == Steps::CardStep::None)
            continue;
        Steps& s = *p.steps;
        if (!s.conflictCard.isEmpty()) {
            const QString path = conflictFile(s.file);
            QSaveFile out(path);
            if (out.open(QIODevice::WriteOnly) && out.write(s.conflictCard) == s.conflictCard.size() && out.commit()) {
                report_.conflicts << path;
                s.conflictCard.clear();
            } else {
                // Without the loser kept, the card is not overwritten.
                p.failed = true;
                report_.skipped
                    << QStringLiteral("%1: the card lost a field, but cannot be kept in %2.").arg(s.file, path);
                continue;
            }
        }
        // A new card is made only now, and no card's bytes outlive its write.
        const QByteArray bytes = s.card == Steps::CardStep::Create
            ? newCard(Entry::fromValues(s.values.list()), s.file.chopped(4))
            : std::exchange(s.bytes, QByteArray());
        QString error;
        CardStamp stamp;
        wrote = true;
        const CardWrite result = s.card == Steps::CardStep::Delete
            ? removeCard(canonicalDir_, s.file, *s.stamp, error)
            : writeCard(canonicalDir_, s.file, bytes, s.card == Steps::CardStep::Create ? std::nullopt : s.stamp, stamp,
                        error);
        if (result == CardWrite::ChangedMeanwhile) {
            p.failed = true;
            report_.notes << QStringLiteral(
                                 "%1 was changed by another program during the sync; it is synced next time.")
                                 .arg(s.file);
            continue;
        }
        if (result == CardWrite::Failed) {
            p.failed = true;
            report_.skipped << error;
            continue;
        }
        switch (s.card) {
        case Steps::CardStep::Delete: ++report_.inCards.deleted; break;
        case Steps::CardStep::Create: ++report_.inCards.added; break;
        case Steps::CardStep::Rewrite: ++report_.inCards.changed; break;
        case Steps::CardStep::None: break;
        }
        if (p.after) {
            p.after->stamp = stamp;
            p.after->hash = cardHash(bytes);
            const std::optional<CardEntry> written = cardEntry(bytes);
            const PackedValues card = written ? PackedValues(written->entry.values()) : p.after->book;
            p.after->setCard(card);
        }
    }
    return wrote;
}

// Whether the pairs to keep differ from those loaded, in the order they
// were loaded.
bool Sync::stateChanged(const SyncState& loaded) const
{
    if (loaded.bookDevice != quint64(bookStat_.st_dev) || loaded.bookInode != quint64(bookStat_.st_ino))
        return true;
    std::size_t i = 0;
    for (const Plan& p : plans_) {
        const SyncPair* keep = p.kept();
        if (!keep)
            continue;
        if (i == loaded.pairs.size() || !(*keep == loaded.pairs[i]))
            return true;
        ++i;
    }
    return i != loaded.pairs.size();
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
        // A file name of the state is kept as the one of the folder's listing.
        const std::optional<SyncState> state = loadSyncState(statePath, error, [this](SyncPair& p) {
            const auto it = cardByName_.constFind(p.file);
            if (it != cardByName_.constEnd())
                p.file = it.key();
        });
        if (!state) {
            report_.failure = error;
            return report_;
        }
        // The pairs loaded stay as they were, for the plans to point into and
        // to tell whether anything changed; anew, none of them is planned.
        bool anew = false;
        if (!state->pairs.empty()
            && (state->bookDevice != quint64(bookStat_.st_dev) || state->bookInode != quint64(bookStat_.st_ino))) {
            report_.notes << QStringLiteral("The book is another file than the one last synced with this folder: its "
                                            "entries were paired anew with the cards.");
            anew = true;
        }
        // A side with nothing left is more often a folder not mounted or a
        // book replaced than a wish to delete every contact.
        const std::size_t synced = anew ? 0 : state->pairs.size();
        const bool bookEmpty = std::all_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.blank; });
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
            const bool any = std::any_of(state->pairs.begin(), state->pairs.end(), [this](const SyncPair& p) {
                const Row* row = rowOf(p.row);
                return row && isSameEntry(*row, p);
            });
            if (!any) {
                report_.notes << QStringLiteral("No entry of the book is one synced before: its entries were paired "
                                                "anew with the cards.");
                anew = true;
            }
        }

        if (!anew)
            planPairs(*state);
        planUnpaired();
        applyBook();
        // What was written is on the disk before the state says so.
        if (applyCards())
            flushCards(canonicalDir_);

        int merged = 0;
        for (const Plan& p : plans_) {
            if (!p.failed && p.steps) {
                merged += p.steps->merged ? 1 : 0;
                if (!p.steps->cutNote.isEmpty())
                    report_.notes << p.steps->cutNote;
            }
        }
        report_.merged = merged;
        // Nothing changed, nothing written: a sync that finds nothing to do
        // costs a look at the folder and the book.
        if (stateChanged(*state)) {
            SyncStateWriter out(statePath, bookStat_.st_dev, bookStat_.st_ino);
            for (const Plan& p : plans_)
                if (const SyncPair* keep = p.kept())
                    out.add(*keep);
            if (!out.commit(error))
                report_.failure = error;
        }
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
