// The open book and its current entry, without a window: the database and
// its sorted view, the state of the session, the entry as it was shown when it
// became current, and the save of a changed entry before any move leaves it.
// The windows show what it tells them and hand it what the user typed through
// an EntryForm.
#pragma once

#include "core/book/entry.h"
#include "engine/bookengine.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace qel {

// What the session is about to do, reported before it does it.
enum class DataAction {
    MoveFirst = 1,
    MovePrevious = 2,
    MoveNext = 3,
    MoveLast = 4,
    AddNew = 5,
    Delete = 7,
    Find = 8,
    Close = 10,
    Unload = 11,
};

// A save found that the row under the entry's id no longer holds what was
// shown: another program has changed it, or deleted it and added another
// entry that took over its id. Nothing was written; what was typed stays in
// the form, the other boxes show the row as it is now, and the session
// compares the user's changes with that row, so that saving again writes them
// over it.
class ChangedElsewhere : public EngineError {
public:
    explicit ChangedElsewhere(const QStringList& columns);
    // The columns that differ from what was shown, in column order.
    const QStringList& columns() const { return columns_; }

private:
    QStringList columns_;
};

// A delete found that the row under the entry's id no longer holds what was
// shown. Nothing was deleted.
class DeleteRefused : public EngineError {
public:
    explicit DeleteRefused(const QStringList& columns);
    // The columns that differ from what was shown, in column order.
    const QStringList& columns() const { return columns_; }

private:
    QStringList columns_;
};

// Where the current entry is shown and typed into.
class EntryForm {
public:
    virtual ~EntryForm() = default;
    // The entry as the form shows it now, typed changes included.
    virtual Entry shownEntry() const = 0;
    // Shows the entry. Returns what the form shows now (a memo box, for
    // example, turns CR LF into line feeds).
    virtual Entry showEntry(const Entry& entry) = 0;
    // What showEntry would show for this entry, without showing it.
    virtual Entry asShown(const Entry& entry) const { return entry; }
    // The same for one value of one field, in place. The whole-book text asks
    // this for every value of the book: a form with many entries to show
    // should answer it without building an entry each time.
    virtual void toShown(Field field, QString& value) const
    {
        Entry entry;
        entry[field] = value;
        value = asShown(entry)[field];
    }
    // How toShown treats a field's values, where the form can say so in
    // advance: the whole-book text then lays them out from the file's bytes
    // without asking for each. Unknown: every value goes through toShown.
    struct ShownAs {
        enum Kind {
            Unknown,
            AsGiven,  // every value unchanged
            LineBox,  // lineBoxText(value, maxLength)
            MultiLineBox,  // multiLineBoxText(value)
        } kind = Unknown;
        int maxLength = 0;  // of a line box
    };
    virtual ShownAs shownAs(Field) const { return {}; }
};

// A form without widgets: it shows exactly what it is given and holds what
// is "typed" into it.
class PlainForm : public EntryForm {
public:
    Entry shownEntry() const override { return entry; }
    Entry showEntry(const Entry& shown) override
    {
        entry = shown;
        return entry;
    }
    Entry entry;
};

class BookSession : public QObject {
    Q_OBJECT
public:
    // No book bound; a book without entries; a book with entries; a new entry
    // being typed (from "Add New Entry" until it is saved or another book
    // replaces the book).
    enum class State {
        NoBook,
        Empty,
        Browsing,
        Adding
    };

    explicit BookSession(QObject* parent = nullptr);
    ~BookSession() override;

    // The form that shows the current entry; nullptr: a plain form of the
    // session's own. The form must outlive its use here.
    void setForm(EntryForm* form);
    EntryForm& form() const { return *form_; }

    // Binds the book at path sorted by sortColumn (one of the book's columns).
    // The entry shown is saved first if it was changed; the book bound before
    // is released (reported as Close). The first entry becomes current.
    // Engine failures are thrown; the bound book then stays as it was.
    void open(const QString& path, const QString& sortColumn);
    // Releases the book (reported as Close); what was typed is the caller's
    // to save first.
    void close();

    State state() const;
    bool hasBook() const { return view_ != nullptr; }
    // True while a book is bound and its view has no row.
    bool isEmpty() const;
    QString path() const;
    // The column the bound book is sorted by; empty while none is bound.
    const QString& sortColumn() const { return sortColumn_; }
    BookView* view() const { return view_.get(); }
    Database* database() const { return db_.get(); }

    // The current entry as the book holds it: as read when it became
    // current, or as last saved. Empty while there is none.
    const Entry& current() const { return loaded_; }
    // The current entry as the form showed it when it became current (or
    // when the baseline was last taken).
    const Entry& shownAtStart() const { return baseline_; }
    // True when what the form shows differs from that.
    bool isChanged() const;
    // What the form shows now becomes what later edits are compared with.
    void takeBaseline();

    // Moves. Each reports its action, saves the current entry when it was
    // changed, moves and shows the new current entry. Engine failures are
    // thrown; a failed save leaves the entry as typed and the view where it
    // was.
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();
    // A move of the navigation bar: at the first or the last entry, the
    // previous or next move keeps that entry.
    void navigate(DataAction action);
    // The next entry after the current one whose column matches the pattern;
    // false (and no move) when none follows.
    bool findNext(const QString& column, const QString& pattern);
    // The Search command's result in one pass over the book: from the first
    // entry, the last entry after it whose column matches, else the first
    // entry itself. Only that entry is shown. False when no entry after the
    // first matched.
    bool searchLast(const QString& column, const QString& pattern);

    // Starts a new, empty entry (the adding state); the form is cleared.
    void addNew();
    // Deletes the current entry; there is no current entry until the next
    // move. Only while the row under its id holds what was shown; otherwise
    // DeleteRefused is thrown, nothing is deleted, and the entry is shown as
    // it is now unless something was typed into it.
    void deleteCurrent();
    // Writes the values the user changed into the current entry, or appends
    // the new one (ending the adding state). No notification. Only the
    // columns changed in the form since the entry was shown are written, and
    // only while the row under its id still holds what was shown; otherwise
    // ChangedElsewhere is thrown and nothing is written. The other columns
    // keep their stored bytes, whatever they hold. A save set off while the
    // form shows the row a refused save found does nothing.
    void update();
    // Shows the current entry as the book holds it now; what was typed is
    // dropped (the user asked for the other program's values).
    void showCurrent();
    // Another program has deleted the current entry (a save threw
    // RowDeletedElsewhere): what the form shows is stored as a new entry at
    // the end of the view and becomes current; the deleted one leaves the
    // view. When the book refuses it, that is thrown and everything stays as
    // it was.
    void addShownAsNew();
    // Saves the current entry if it was changed; a new entry left untouched is
    // dropped, never stored.
    void saveChanged();
    // The program ends: reported as Unload, then the changed entry is saved.
    void unload();

    // Every entry of the view with its place in it, as the form would show
    // it, read in one pass over the book (the entries come in the file's
    // order). Nothing moves.
    void forEachEntry(const std::function<void(int index, const Entry& entry)>& take) const;
    // Every entry of the view in its order, as the form would show it. Nothing
    // moves.
    void walk(const std::function<void(const Entry& entry)>& take) const;

signals:
    // A new current entry is shown (empty when there is none).
    void currentChanged(const qel::Entry& entry);
    void stateChanged(qel::BookSession::State state);
    // Reported before each action.
    void validate(qel::DataAction action);

private:
    void report(DataAction action);
    void move(DataAction action, void (BookView::*step)());
    void show(const Entry& entry);
    void settle();

    std::unique_ptr<Database> db_;
    std::unique_ptr<BookView> view_;
    QString sortColumn_;
    PlainForm ownForm_;
    EntryForm* form_ = &ownForm_;
    Entry loaded_;  // the current entry as read
    Entry baseline_;  // as the form showed it
    StoredRow stored_;  // the current entry as stored when it was shown
    bool adding_ = false;
    bool refreshing_ = false;  // showing the row as found by a refused save
    State reported_ = State::NoBook;
};

}  // namespace qel
