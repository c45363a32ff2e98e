/*
 * Ties the widgets of a window to the current row of a book view. A widget takes part when its
 * dataField property names a column; bind() turns these into widget and column pairs for the view
 * in use. Showing a row fills loaded_ with its stored values and baseline_ with the text the
 * widgets then hold, and a later difference from baseline_ marks an edit. Moves and searches
 * announce themselves through validate, save pending edits, then change the row and refill the
 * widgets. Engine failures reach callers as EngineError, except from the buttons, which turn them
 * into navigationFailed.
 */
#include "platform/datacontrol.h"

#include "platform/boundfields.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVariant>

namespace qel {

namespace {
const char* const kDataField = "dataField";
}

DataControl::DataControl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    struct Button {
        const char* name;
        const char* text;
        const char* tip;
        DataAction action;
    };
    static const Button kButtons[4] = {
        {"DataFirst", "|<", "First entry", DataAction::MoveFirst},
        {"DataPrevious", "<", "Previous entry", DataAction::MovePrevious},
        {"DataNext", ">", "Next entry", DataAction::MoveNext},
        {"DataLast", ">|", "Last entry", DataAction::MoveLast},
    };
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(kButtons[i].name));
        button->setText(QLatin1String(kButtons[i].text));
        button->setToolTip(QLatin1String(kButtons[i].tip));
        // A click leaves the keyboard focus in the field being edited.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        const DataAction action = kButtons[i].action;
        connect(button, &QToolButton::clicked, this, [this, action] { navigate(action); });
        layout->addWidget(button);
        buttons_[i] = button;
    }
}

// The view holds a reference to the connection, so it has to go first.
DataControl::~DataControl()
{
    view_.reset();
    db_.reset();
}

// Searches the whole top-level window, once, on the first call. Widgets added or given the
// property later are not picked up, and the stored pointers are not owned.
const std::vector<QWidget*>& DataControl::boundWidgets()
{
    if (!bound_done_) {
        bound_done_ = true;
        for (QWidget* w : window()->findChildren<QWidget*>())
            if (!w->property(kDataField).toString().isEmpty())
                bound_.push_back(w);
    }
    return bound_;
}

void DataControl::bind()
{
    bindings_.clear();
    if (!view_)
        return;
    for (QWidget* w : boundWidgets()) {
        // The match is case-sensitive: with columns Name and Phone, "Phone" gives 1 but "phone"
        // gives -1, and that widget is neither filled nor read.
        const int column = view_->columns().indexOf(w->property(kDataField).toString());
        if (column >= 0)
            bindings_.push_back({w, column});
    }
}

// Close is reported while the old view is still in place, so a slot can still save from it;
// nothing is saved here. A null view leaves the control without bindings.
void DataControl::setRecordSet(std::unique_ptr<Database> db, std::unique_ptr<BookView> view)
{
    if (view_)
        report(DataAction::Close);
    // The old view goes before its connection.
    view_.reset();
    db_.reset();
    db_ = std::move(db);
    view_ = std::move(view);
    bind();
    // moveFirst throws on an empty view.
    if (view_ && view_->count() > 0)
        view_->moveFirst();
    showCurrent();
}

bool DataControl::isEmpty() const
{
    return view_ && view_->atBeginning() && view_->atEnd();
}

void DataControl::report(DataAction action)
{
    emit validate(action);
}

// Values come in binding order, not column order, so they compare only with a list taken from the
// same bindings.
QStringList DataControl::boundValues() const
{
    QStringList values;
    values.reserve(int(bindings_.size()));
    for (const Binding& b : bindings_)
        values << fieldText(b.widget);
    return values;
}

void DataControl::display(const QStringList& values)
{
    // value() gives an empty string past the end of the list, so an empty list blanks the bound
    // fields.
    for (const Binding& b : bindings_)
        setFieldText(b.widget, values.value(b.column));
    // What the widgets hold now (a memo box may normalise line breaks) is
    // what later edits are compared with.
    baseline_ = boundValues();
}

void DataControl::showCurrent()
{
    if (view_ && view_->hasCurrent())
        loaded_ = view_->currentValues();
    else
        loaded_ = QStringList();
    display(loaded_);
}

QString DataControl::shownFor(const QWidget* widget, const QStringList& row) const
{
    for (const Binding& b : bindings_)
        if (b.widget == widget)
            return shownText(widget, row.value(b.column));
    return {};
}

// Text changed and then typed back to what it was counts as unchanged.
bool DataControl::isChanged() const
{
    return view_ && boundValues() != baseline_;
}

// Accepts the present field contents as unchanged without storing them; loaded_ keeps the row's
// values.
void DataControl::takeBaseline()
{
    baseline_ = boundValues();
}

void DataControl::updateRecord()
{
    if (!view_ || (!view_->hasCurrent() && !view_->isAdding()))
        throw EngineError(EngineFailure::Other, 0, QStringLiteral("No current record."));
    // Starting from the loaded row keeps columns that have no widget. With a, b, c loaded and only
    // column 1 bound, typing x writes a, x, c; a new row is padded and gets x between two empty
    // strings.
    QStringList values = loaded_;
    while (values.size() < view_->columns().size())
        values << QString();
    for (const Binding& b : bindings_)
        values[b.column] = fieldText(b.widget);
    // If this throws, loaded_ and baseline_ stay as they were, so the edit still counts as
    // unsaved.
    view_->update(values);
    loaded_ = values;
    baseline_ = boundValues();
}

void DataControl::saveChanged()
{
    if (!view_)
        return;
    if (view_->isAdding()) {
        // An untouched new row is dropped, never stored.
        if (isChanged())
            updateRecord();
        else
            view_->cancelNew();
        return;
    }
    if (view_->hasCurrent() && isChanged())
        updateRecord();
}

void DataControl::saveIfChanged()
{
    saveChanged();
}

void DataControl::unload()
{
    report(DataAction::Unload);
    saveChanged();
}

void DataControl::moveFirst()
{
    report(DataAction::MoveFirst);
    // Saving comes before the move because a move drops a pending new row. A failed save throws
    // and the row stays current.
    saveChanged();
    if (view_)
        view_->moveFirst();
    showCurrent();
}

void DataControl::movePrevious()
{
    report(DataAction::MovePrevious);
    saveChanged();
    if (view_)
        view_->movePrevious();
    showCurrent();
}

// From the last row this goes on to the end, where there is no current row and the fields turn
// blank; the button's path in navigate() stops at the last row.
void DataControl::moveNext()
{
    report(DataAction::MoveNext);
    saveChanged();
    if (view_)
        view_->moveNext();
    showCurrent();
}

void DataControl::moveLast()
{
    report(DataAction::MoveLast);
    saveChanged();
    if (view_)
        view_->moveLast();
    showCurrent();
}

bool DataControl::findNext(const QString& column, const QString& pattern)
{
    report(DataAction::Find);
    // Edits are saved even when the search then finds nothing.
    saveChanged();
    if (!view_ || !view_->findNext(column, pattern))
        return false;
    showCurrent();
    return true;
}

bool DataControl::findLast(const QString& column, const QString& pattern)
{
    report(DataAction::Find);
    saveChanged();
    if (!view_ || !view_->findLast(column, pattern))
        return false;
    showCurrent();
    return true;
}

void DataControl::addNew()
{
    report(DataAction::AddNew);
    saveChanged();
    if (!view_)
        throw EngineError(EngineFailure::Other, 0, QStringLiteral("No book is open."));
    view_->addNew();
    // Clearing loaded_ keeps the previous row's values out of the new one.
    loaded_ = QStringList();
    display(loaded_);
}

// Unsaved edits go with the row, as nothing is saved first. The fields stay blank until a move
// finds another row.
void DataControl::deleteCurrent()
{
    report(DataAction::Delete);
    if (!view_)
        throw EngineError(EngineFailure::Other, 0, QStringLiteral("No current record."));
    view_->deleteCurrent();
    loaded_ = QStringList();
    display(loaded_);
}

void DataControl::navigate(DataAction action)
{
    // Slots run by report() are covered too: an EngineError from them cancels the move. After a
    // failure the fields are not refilled, so typed text remains.
    try {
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
            // With 3 rows, position 1 moves on to 2; at 2 the test fails and moveLast stays there.
            // On an empty view moveLast throws, which ends in navigationFailed.
            if (view_->position() < view_->count() - 1)
                view_->moveNext();
            else
                view_->moveLast();
            break;
        default: break;
        }
        showCurrent();
    } catch (const EngineError& e) {
        emit navigationFailed(action, e.message());
    }
}

}  // namespace qel
