// The data control: holds the open book's view, keeps one row current, shows
// it in every widget of its window that carries a "dataField" property, and
// writes edits back. Its navigation bar has four buttons: first, previous,
// next, last.
#pragma once

#include "platform/bookengine.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QToolButton;

namespace qel {

// What the data control is about to do, reported before it does it.
enum class DataAction {
    Cancel = 0,
    MoveFirst = 1,
    MovePrevious = 2,
    MoveNext = 3,
    MoveLast = 4,
    AddNew = 5,
    Update = 6,
    Delete = 7,
    Find = 8,
    Bookmark = 9,
    Close = 10,
    Unload = 11,
};

class DataControl : public QWidget {
    Q_OBJECT
public:
    explicit DataControl(QWidget* parent = nullptr);
    ~DataControl() override;

    // Takes the book: the database and the view opened on it. The book held
    // before is released and closed; the first row becomes current and is
    // shown. Passing nothing releases the book. Releasing a book is reported
    // as Close; what was typed is the caller's to save first.
    void setRecordSet(std::unique_ptr<Database> db, std::unique_ptr<BookView> view);
    BookView* recordSet() const { return view_.get(); }
    Database* database() const { return db_.get(); }
    // True while a book is held and its view has no row.
    bool isEmpty() const;

    // Moves on the view. Each reports its action first, then saves the
    // current row when it was changed, then moves and shows the new row.
    // Engine failures are thrown to the caller; a failed save leaves the row
    // as typed and the view where it was.
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();
    bool findNext(const QString& column, const QString& pattern);
    // Where repeated findNext calls would end, in one pass and one display.
    bool findLast(const QString& column, const QString& pattern);
    // Starts a new, empty row; the bound widgets are cleared.
    void addNew();
    void deleteCurrent();
    // Writes every bound value into the current row (or appends the new row).
    // No notification.
    void updateRecord();
    // Saves the current row if it was changed; used before the book is
    // replaced or the program ends.
    void saveIfChanged();
    // The window goes: reported as Unload, then the changed row is saved.
    void unload();

    // A row counts as changed when a bound value differs from what was shown
    // when it became current (or from the baseline taken since).
    bool isChanged() const;
    // The values shown now become the ones the row is compared with.
    void takeBaseline();

    // Bound widgets in the order they were found; rescanned on first use.
    const std::vector<QWidget*>& boundWidgets();
    // What this bound widget would show for a row of the view's values (as
    // valuesAt gives them); the empty text for a widget that is not bound.
    QString shownFor(const QWidget* widget, const QStringList& row) const;

signals:
    void validate(qel::DataAction action);
    // A navigation button's move failed; the text says what failed.
    void navigationFailed(qel::DataAction action, const QString& message);

private:
    void navigate(DataAction action);
    void report(DataAction action);
    void saveChanged();
    QStringList boundValues() const;
    void display(const QStringList& values);
    void showCurrent();
    void bind();

    struct Binding {
        QWidget* widget;
        int column;
    };
    std::unique_ptr<Database> db_;
    std::unique_ptr<BookView> view_;
    std::vector<Binding> bindings_;
    std::vector<QWidget*> bound_;
    QStringList baseline_;
    QStringList loaded_;  // the current row as read, for columns without a widget
    bool bound_done_ = false;
    QToolButton* buttons_[4] = {};
};

}  // namespace qel
