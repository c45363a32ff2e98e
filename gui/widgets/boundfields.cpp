#include "gui/widgets/boundfields.h"

#include "core/book/boxtext.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QValidator>

#include <algorithm>

namespace qel {

// A line edit's validator sees only the user's edits (setText bypasses it), so
// it is the one place to hold typing to the limit. An over-long text put there
// by the program may shrink but not grow.
class FieldEdit::Limit : public QValidator {
public:
    Limit(FieldEdit* edit) : QValidator(edit)
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { lengthBefore_ = text.size(); });
    }
    int limit = 0;
    bool programWrites = false;

    State validate(QString& input, int& pos) const override
    {
        if (programWrites)
            return Acceptable;
        const int allowed = std::max(limit, lengthBefore_);
        const int excess = input.size() - allowed;
        if (excess <= 0)
            return Acceptable;
        // Cut what was just inserted before the cursor, as much as is too much.
        if (pos < excess)
            return Invalid;
        input.remove(pos - excess, excess);
        pos -= excess;
        QApplication::beep();
        return Acceptable;
    }

private:
    int lengthBefore_ = 0;
};

void SelectionPaint::focusIn(QWidget* box)
{
    if (!hidden_)
        return;
    hidden_ = false;
    QPalette palette = box->palette();
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = QPalette::ColorGroup(g);
        palette.setBrush(group, QPalette::Highlight, highlight_[g]);
        palette.setBrush(group, QPalette::HighlightedText, highlightedText_[g]);
    }
    box->setPalette(palette);
}

void SelectionPaint::focusOut(QWidget* box, Qt::FocusReason reason)
{
    if (hidden_ || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
        return;
    hidden_ = true;
    QPalette palette = box->palette();
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = QPalette::ColorGroup(g);
        highlight_[g] = palette.brush(group, QPalette::Highlight);
        highlightedText_[g] = palette.brush(group, QPalette::HighlightedText);
        palette.setBrush(group, QPalette::Highlight, palette.brush(group, QPalette::Base));
        palette.setBrush(group, QPalette::HighlightedText, palette.brush(group, QPalette::Text));
    }
    box->setPalette(palette);
}

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent)
{
}

void FieldEdit::setTypingLimit(int limit)
{
    limit_ = limit;
    if (limit <= 0) {
        setValidator(nullptr);
        delete validator_;
        validator_ = nullptr;
        return;
    }
    if (!validator_) {
        validator_ = new Limit(this);
        setValidator(validator_);
    }
    validator_->limit = limit;
}

void FieldEdit::setText(const QString& text)
{
    if (validator_)
        validator_->programWrites = true;
    QLineEdit::setText(text);
    if (validator_)
        validator_->programWrites = false;
    // The line edit puts the cursor, and so the view, at the end: a value
    // longer than its box would show its tail.
    home(false);
}

void FieldEdit::focusInEvent(QFocusEvent* event)
{
    selectionPaint_.focusIn(this);
    QLineEdit::focusInEvent(event);
}

void FieldEdit::focusOutEvent(QFocusEvent* event)
{
    // The Edit menu acts on the selection of the field that had the focus
    // last, so leaving the field must not drop it. The line edit keeps its
    // selection only when the focus goes to another window; told so, it also
    // stops drawing its cursor (a selection set again afterwards would bring
    // the cursor back in a box without the focus).
    QFocusEvent keepSelection(event->type(), Qt::ActiveWindowFocusReason);
    QLineEdit::focusOutEvent(&keepSelection);
    selectionPaint_.focusOut(this, event->reason());
}

MemoEdit::MemoEdit(QWidget* parent) : QPlainTextEdit(parent)
{
}

void MemoEdit::focusInEvent(QFocusEvent* event)
{
    selectionPaint_.focusIn(this);
    QPlainTextEdit::focusInEvent(event);
}

void MemoEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    selectionPaint_.focusOut(this, event->reason());
}

int MemoEdit::room() const
{
    if (limit_ <= 0)
        return INT_MAX;
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return limit_ - (toPlainText().size() - selected);
}

void MemoEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool inserts = !text.isEmpty()
        && (text.at(0).isPrint() || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (inserts && room() < 1) {
        QApplication::beep();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MemoEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    const int free = room();
    if (commit.size() > free) {
        QInputMethodEvent trimmed(event->preeditString(), event->attributes());
        trimmed.setCommitString(commit.left(std::max(0, free)), event->replacementStart(), event->replacementLength());
        QApplication::beep();
        QPlainTextEdit::inputMethodEvent(&trimmed);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void MemoEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    QString text = source->text();
    const int free = room();
    if (text.size() > free) {
        text = text.left(std::max(0, free));
        QApplication::beep();
    }
    if (!text.isEmpty())
        textCursor().insertText(text);
}

QString fieldText(const QWidget* field)
{
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(field))
        return memo->toPlainText();
    return {};
}

void setFieldText(QWidget* field, const QString& text)
{
    if (auto* own = qobject_cast<FieldEdit*>(field))
        own->setText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setText(text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(field))
        memo->setPlainText(text);
}

BoxKind boxKind(const QWidget* field)
{
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return {true, false, line->maxLength()};
    if (qobject_cast<const QPlainTextEdit*>(field))
        return {true, true, 0};
    return {};
}

void toShownText(const BoxKind& kind, QString& value)
{
    if (kind.multiLine)
        toMultiLineBoxText(value);
    else if (value.size() > kind.maxLength)
        value = lineBoxText(value, kind.maxLength);
}

QString shownText(const QWidget* field, const QString& value)
{
    const BoxKind kind = boxKind(field);
    if (!kind.isBox)
        return {};
    QString shown = value;
    toShownText(kind, shown);
    return shown;
}

}  // namespace qel
