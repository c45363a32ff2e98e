// Text boxes of the windows. Their typing limit bounds what the user types or
// pastes, never what the program puts into them: a longer value from a book
// is shown whole and kept whole.
#pragma once

#include <QBrush>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>

namespace qel {

// A box keeps its selection when it loses the focus, for the Edit menu, but
// paints it only while it has the focus: without it the selection is drawn
// in the box's own colours. (An open menu leaves the focus where it is.)
class SelectionPaint {
public:
    void focusIn(QWidget* box);
    void focusOut(QWidget* box, Qt::FocusReason reason);

private:
    bool hidden_ = false;
    QBrush highlight_[QPalette::NColorGroups];
    QBrush highlightedText_[QPalette::NColorGroups];
};

class FieldEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int typingLimit READ typingLimit WRITE setTypingLimit)
public:
    explicit FieldEdit(QWidget* parent = nullptr);
    int typingLimit() const { return limit_; }
    void setTypingLimit(int limit);
    // The program's own writes are not held to the typing limit, and show
    // the start of the text. (The line edit runs its validator on setText
    // too, so it is shadowed here.)
    void setText(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Limit;
    Limit* validator_ = nullptr;
    int limit_ = 0;  // 0: no limit
    SelectionPaint selectionPaint_;
};

class MemoEdit : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(int typingLimit READ typingLimit WRITE setTypingLimit)
public:
    explicit MemoEdit(QWidget* parent = nullptr);
    int typingLimit() const { return limit_; }
    void setTypingLimit(int limit) { limit_ = limit; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // How many characters may still be typed in place of the selection.
    int room() const;
    int limit_ = 0;
    SelectionPaint selectionPaint_;
};

// The text of a bound box, whichever kind it is.
QString fieldText(const QWidget* field);
void setFieldText(QWidget* field, const QString& text);
// What fieldText would give after setFieldText(field, value), without
// touching the box: a memo box turns CR LF and lone CRs into line feeds, for
// example.
QString shownText(const QWidget* field, const QString& value);

// How a box shows the values put into it, learnt once and then applied to
// many values without asking the box again.
struct BoxKind {
    bool isBox = false;
    bool multiLine = false;
    int maxLength = 0;  // of a one-line box
};
BoxKind boxKind(const QWidget* field);
// What the box would show for value, in place.
void toShownText(const BoxKind& kind, QString& value);

}  // namespace qel
