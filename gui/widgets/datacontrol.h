// The data control: the navigation bar (first, previous, next, last) of the
// book session, and the form that shows the session's current entry in every
// widget of its window that carries a "dataField" property (a column name).
#pragma once

#include "core/book/booksession.h"
#include "gui/widgets/boundfields.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <vector>

class QToolButton;

namespace qel {

class DataControl : public QWidget, public EntryForm {
    Q_OBJECT
public:
    explicit DataControl(QWidget* parent = nullptr);
    ~DataControl() override;

    // The session whose entry this control shows and whose view the bar
    // moves through; this control becomes its form. nullptr detaches.
    void setSession(BookSession* session);
    BookSession* session() const { return session_; }

    // The form: columns without a widget keep the values they were shown with.
    Entry shownEntry() const override;
    Entry showEntry(const Entry& entry) override;
    Entry asShown(const Entry& entry) const override;
    void toShown(Field field, QString& value) const override;
    ShownAs shownAs(Field field) const override;

    // Bound widgets in the order they were found; rescanned on first use.
    const std::vector<QWidget*>& boundWidgets() const;

    // What a button of the bar does: the move, with the save of a changed
    // entry before it; a failure is reported by navigationFailed.
    void navigate(DataAction action);

signals:
    // A navigation button's move failed (for the connected slots only: the
    // error lives as long as the emission).
    void navigationFailed(qel::DataAction action, const qel::EngineError& error);

private:
    void bind() const;

    struct Binding {
        QWidget* widget;
        Field field;
    };
    // Cleared when the session goes first (a window may outlive it).
    QPointer<BookSession> session_;
    mutable std::vector<Binding> bindings_;
    mutable std::vector<QWidget*> bound_;
    mutable bool bound_done_ = false;
    mutable std::array<BoxKind, kFieldCount> shownAs_{};  // of each field's box
    Entry loaded_;  // as last shown, for columns without a widget
    QToolButton* buttons_[4] = {};
};

}  // namespace qel
