// What a screen reader is told beyond what Qt tells it by itself. Qt reports a
// window made of a plain widget as a "client" (on the accessibility bus, a
// "filler"): the program's windows say they are dialogs and frames. A text
// browser reports its text as a label without its links: the help text is a
// document whose links are objects a reader can list and follow.
#pragma once

#include <QAccessible>

class QTextBrowser;
class QWidget;

namespace qel {

// The role the window reports; set before the window is first asked about.
void setAccessibleRole(QWidget* window, QAccessible::Role role);

// The browser reports a document with its text, and each link of it as a
// child object of role Link, named by its text, whose press action follows it.
void exposeAsDocument(QTextBrowser* browser);

}  // namespace qel
