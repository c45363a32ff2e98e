#include "export/booktext.h"

#include "book/booksession.h"

namespace qel {

QString bookText(const std::vector<Entry>& entries, QChar lineBreak)
{
    QString text;
    for (const Entry& entry : entries)
        appendBookEntry(text, entry, lineBreak);
    return text;
}

QString bookText(const BookSession& session, QChar lineBreak)
{
    if (!session.view())
        return QString();
    // The book is read in file order; each entry's text goes to its place in
    // the view.
    std::vector<QString> texts(static_cast<std::size_t>(session.view()->count()));
    session.forEachEntry([&](int index, const Entry& entry) {
        appendBookEntry(texts[static_cast<std::size_t>(index)], entry, lineBreak);
    });
    qsizetype length = 0;
    for (const QString& entry : texts)
        length += entry.size();
    QString text;
    text.reserve(length);
    for (const QString& entry : texts)
        text += entry;
    return text;
}

}  // namespace qel
