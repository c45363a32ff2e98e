// The whole-book text: every entry in the entry text layout, each followed
// by two more line breaks.
#pragma once

#include "core/text/entrytext.h"

#include <QChar>
#include <QString>

#include <vector>

namespace qel {

class BookSession;

// The entries in the order given.
QString bookText(const std::vector<Entry>& entries, QChar lineBreak);
// Every entry of the session's book in the order of its view, as its form
// would show them, read in one pass over the book. Engine failures are thrown.
QString bookText(const BookSession& session, QChar lineBreak);

}  // namespace qel
