// The whole-book text: every entry in the entry text layout, each followed
// by two more line breaks.
#pragma once

#include "core/text/entrytext.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qel {

class BookSession;

// The entries in the order given.
QString bookText(const std::vector<Entry>& entries, QChar lineBreak);
// Every entry of the session's book in the order of its view, as its form
// would show them, read in one pass over the book. Engine failures are thrown.
QString bookText(const BookSession& session, QChar lineBreak);

// Called now and then while a whole-book text is built, with how many of
// how many steps are done; false gives the text up.
using BookTextProgress = std::function<bool(qint64 done, qint64 total)>;
// The same text in UTF-8, built in that encoding without a copy in UTF-16:
// as the clipboard hands it over. Nothing when progress gave it up.
std::optional<QByteArray> bookTextUtf8(const BookSession& session, QChar lineBreak,
                                       const BookTextProgress& progress = {});

}  // namespace qel
