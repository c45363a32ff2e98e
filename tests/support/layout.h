// Checks a window's controls against a layout table in twips.
#pragma once

#include "gui/widgets/boundfields.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>

#include <vector>

#include <gtest/gtest.h>

namespace qel::test {

struct Placed {
    const char* name;
    const char* caption;  // label text, frame title or button text
    int left, top, width, height;  // twips, in the control's container
    int limit = 0;  // a text box's typing limit
};

inline QString captionOf(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    return {};
}

// Every control where the table puts it, with its caption seen whole and its
// typing limit.
inline void expectLayout(const QWidget& window, const std::vector<Placed>& table)
{
    for (const Placed& c : table) {
        SCOPED_TRACE(c.name);
        auto* widget = window.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), QRect(c.left / 15, c.top / 15, c.width / 15, c.height / 15));
        EXPECT_EQ(captionOf(widget), QLatin1String(c.caption));
        if (auto* l = qobject_cast<QLabel*>(widget)) {
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width());
        }
        if (auto* f = qobject_cast<FieldEdit*>(widget)) {
            EXPECT_EQ(f->typingLimit(), c.limit);
        }
    }
}

// The names of the focus chain Tab walks, starting from "first", as many as
// expected. An option button is in it whether or not its group makes it the
// group's stop now (that is the keyboard test's to check).
inline void expectTabOrder(QWidget* first, const QStringList& expected)
{
    QStringList tabs;
    QWidget* c = first;
    for (int i = 0; i < 500 && tabs.size() < expected.size(); ++i, c = c->nextInFocusChain())
        if ((c->focusPolicy() & Qt::TabFocus) || qobject_cast<QRadioButton*>(c))
            tabs << c->objectName();
    EXPECT_EQ(tabs, expected);
}

}  // namespace qel::test
