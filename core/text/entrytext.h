// The entry text: one entry as a few lines of plain text, the layout that the
// single-entry copy and the whole-book copies share.
#pragma once

#include "core/book/entry.h"

#include <QChar>
#include <QString>

namespace qel {

// "Home Phone: ", "Work Phone: ", "Pager/Cellular: ", or the empty text for a
// code without a label.
QString phoneLabel(const QString& code);

// The entry with lineBreak after each of its lines: name, street, city line,
// then the labelled telephone numbers.
QString entryText(const Entry& entry, QChar lineBreak);
void appendEntryText(QString& text, const Entry& entry, QChar lineBreak);

// Appends one entry of a whole-book text: its entry text and two more breaks.
void appendBookEntry(QString& text, const Entry& entry, QChar lineBreak);

}  // namespace qel
