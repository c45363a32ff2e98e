#include "core/book/booksession.h"

#include "core/book/bookschema.h"

#include <QScopedValueRollback>

#include <vector>

namespace qel {

namespace {

[[noreturn]] void noCurrentRecord()
{
    throw EngineError(EngineFailure::Other, 0, QStringLiteral("No current record."));
}

// The columns in which the row as found differs from the row as shown.
QStringList differingColumns(const StoredRow& shown, const StoredRow& found)
{
    QStringList columns;
    for (int c = 0; c < kFieldCount; ++c)
        if (!shown.sameStored(found, c))
            columns << columnName(static_cast<Field>(c));
    return columns;
}

QString changedMessage(const QStringList& columns, const QString& outcome)
{
    return QStringLiteral("Another program has changed %1 of this entry since it was shown, so %2.")
        .arg(columns.join(QStringLiteral(", ")), outcome);
}

}  // namespace

ChangedElsewhere::ChangedElsewhere(const QStringList& columns)
    : EngineError(EngineFailure::Other, 0, changedMessage(columns, QStringLiteral("nothing was saved"))),
      columns_(columns)
{
}

DeleteRefused::DeleteRefused(const QStringList& columns)
    : EngineError(EngineFailure::Other, 0, changedMessage(columns, QStringLiteral("it was not deleted"))),
      columns_(columns)
{
}

BookSession::BookSession(QObject* parent) : QObject(parent)
{
}

BookSession::~BookSession()
{
    // The view goes before its connection.
    view_.reset();
    db_.reset();
}

void BookSession::setForm(EntryForm* form)
{
    form_ = form ? form : &ownForm_;
}

void BookSession::open(const QString& path, const QString& sortColumn)
{
    // What was typed into the entry shown goes into its own book first, before
    // the keyset of a book (perhaps the same one) is read.
    saveChanged();
    auto db = Database::open(path);
    auto view = std::make_unique<BookView>(*db, kBookTable, bookColumnNames(), sortColumn);
    if (view_)
        report(DataAction::Close);
    view_.reset();
    db_ = std::move(db);
    view_ = std::move(view);
    sortColumn_ = sortColumn;
    adding_ = false;
    if (view_->count() > 0)
        view_->moveFirst();
    showCurrent();
}

void BookSession::close()
{
    if (!view_)
        return;
    report(DataAction::Close);
    view_.reset();
    db_.reset();
    sortColumn_.clear();
    adding_ = false;
    showCurrent();
}

BookSession::State BookSession::state() const
{
    if (!view_)
        return State::NoBook;
    if (adding_)
        return State::Adding;
    return isEmpty() ? State::Empty : State::Browsing;
}

bool BookSession::isEmpty() const
{
    return view_ && view_->atBeginning() && view_->atEnd();
}

QString BookSession::path() const
{
    return db_ ? db_->path() : QString();
}

void BookSession::report(DataAction action)
{
    emit validate(action);
}

void BookSession::settle()
{
    const State now = state();
    if (now != reported_) {
        reported_ = now;
        emit stateChanged(now);
    }
}

void BookSession::show(const Entry& entry)
{
    loaded_ = entry;
    // What the form holds now is what later edits are compared with. Without
    // a book the form is left as it is.
    baseline_ = view_ ? form_->showEntry(entry) : Entry();
    emit currentChanged(baseline_);
    settle();
}

void BookSession::showCurrent()
{
    stored_ = view_ && view_->hasCurrent() ? view_->currentRow() : StoredRow();
    show(stored_.isValid() ? Entry::fromValues(stored_.values()) : Entry());
}

void BookSession::addShownAsNew()
{
    if (!view_ || !view_->hasCurrent())
        noCurrentRecord();
    const int deleted = view_->position();
    const Entry entry = form_->shownEntry();
    view_->addNew();
    try {
        view_->update(entry.values());
    } catch (...) {
        view_->cancelNew();  // back on the deleted entry, still as typed
        throw;
    }
    view_->forgetRow(deleted);
    stored_ = view_->currentRow();
    loaded_ = entry;
    baseline_ = entry;
    settle();
}

bool BookSession::isChanged() const
{
    return view_ && form_->shownEntry() != baseline_;
}

void BookSession::takeBaseline()
{
    baseline_ = form_->shownEntry();
}

void BookSession::update()
{
    if (refreshing_)
        return;
    if (!view_ || (!view_->hasCurrent() && !view_->isAdding()))
        noCurrentRecord();
    const Entry entry = form_->shownEntry();
    const QStringList typed = entry.values();
    if (view_->isAdding()) {
        view_->update(typed);
        stored_ = view_->currentRow();
    } else {
        std::vector<int> changed;
        const QStringList shown = baseline_.values();
        for (int c = 0; c < kFieldCount; ++c)
            if (typed[c] != shown[c])
                changed.push_back(c);
        StoredRow now;
        if (!view_->updateColumns(stored_, changed, typed, &now)) {
            const QStringList differ = differingColumns(stored_, now);
            // From now on the user's changes are compared with the row as it
            // is: saving again writes them over it. The boxes the user left
            // alone show it, so that nothing unseen is kept or written back.
            stored_ = now;
            loaded_ = Entry::fromValues(now.values());
            const Entry theirs = form_->asShown(loaded_);
            Entry keep = theirs;
            for (int c : changed)
                keep[static_cast<Field>(c)] = entry[static_cast<Field>(c)];
            {
                // Shown values can set off a save (a phone type in a book
                // without a path): it would write what the user has not yet
                // been asked about.
                const QScopedValueRollback<bool> refreshing(refreshing_, true);
                baseline_ = form_->showEntry(keep);
            }
            for (int c : changed)
                baseline_[static_cast<Field>(c)] = theirs[static_cast<Field>(c)];
            throw ChangedElsewhere(differ);
        }
        if (now.isValid())
            stored_ = now;
    }
    loaded_ = entry;
    baseline_ = entry;
    adding_ = false;
    settle();
}

void BookSession::saveChanged()
{
    if (!view_)
        return;
    if (view_->isAdding()) {
        // An untouched new entry is dropped, never stored. Without an entry
        // left to show, the adding ends with it.
        if (isChanged()) {
            update();
        } else {
            view_->cancelNew();
            if (isEmpty()) {
                adding_ = false;
                settle();
            }
        }
        return;
    }
    if (view_->hasCurrent() && isChanged())
        update();
}

void BookSession::unload()
{
    report(DataAction::Unload);
    saveChanged();
}

void BookSession::move(DataAction action, void (BookView::*step)())
{
    report(action);
    saveChanged();
    if (view_)
        (view_.get()->*step)();
    showCurrent();
}

void BookSession::moveFirst()
{
    move(DataAction::MoveFirst, &BookView::moveFirst);
}

void BookSession::movePrevious()
{
    move(DataAction::MovePrevious, &BookView::movePrevious);
}

void BookSession::moveNext()
{
    move(DataAction::MoveNext, &BookView::moveNext);
}

void BookSession::moveLast()
{
    move(DataAction::MoveLast, &BookView::moveLast);
}

void BookSession::navigate(DataAction action)
{
    report(action);
    saveChanged();
    if (!view_)
        return;
    switch (action) {
    case DataAction::MoveFirst: view_->moveFirst(); break;
    case DataAction::MoveLast: view_->moveLast(); break;
    // At either end the bar keeps the entry it is on.
    case DataAction::MovePrevious:
        if (view_->position() > 0)
            view_->movePrevious();
        else
            view_->moveFirst();
        break;
    case DataAction::MoveNext:
        if (view_->position() < view_->count() - 1)
            view_->moveNext();
        else
            view_->moveLast();
        break;
    default: break;
    }
    showCurrent();
}

bool BookSession::findNext(const QString& column, const QString& pattern)
{
    report(DataAction::Find);
    saveChanged();
    if (!view_ || !view_->findNext(column, pattern))
        return false;
    showCurrent();
    return true;
}

bool BookSession::searchLast(const QString& column, const QString& pattern)
{
    report(DataAction::MoveFirst);
    saveChanged();
    if (!view_) {
        // Without a book there is nothing to find, as a find would say.
        report(DataAction::Find);
        return false;
    }
    view_->moveFirst();
    report(DataAction::Find);
    bool found = false;
    try {
        found = view_->findLast(column, pattern);
    } catch (...) {
        // The search failed where it started: on the first entry.
        showCurrent();
        throw;
    }
    showCurrent();
    return found;
}

void BookSession::addNew()
{
    report(DataAction::AddNew);
    saveChanged();
    if (!view_)
        throw EngineError(EngineFailure::Other, 0, QStringLiteral("No book is open."));
    view_->addNew();
    adding_ = true;
    show(Entry());
}

void BookSession::deleteCurrent()
{
    report(DataAction::Delete);
    if (!view_ || !view_->hasCurrent() || !stored_.isValid())
        noCurrentRecord();
    StoredRow now;
    if (!view_->deleteCurrent(stored_, &now)) {
        const QStringList differ = differingColumns(stored_, now);
        // Nothing typed is lost by showing what the row holds now, and the
        // user may then delete what is seen.
        if (!isChanged())
            showCurrent();
        throw DeleteRefused(differ);
    }
    show(Entry());
}

void BookSession::forEachEntry(const std::function<void(int index, const Entry& entry)>& take) const
{
    if (!view_)
        return;
    view_->readAll(
        [&](int index, const QStringList& values) { take(index, form_->asShown(Entry::fromValues(values))); });
}

void BookSession::walk(const std::function<void(const Entry& entry)>& take) const
{
    if (!view_)
        return;
    view_->readInOrder([&](int, const QStringList& values) { take(form_->asShown(Entry::fromValues(values))); });
}

}  // namespace qel
