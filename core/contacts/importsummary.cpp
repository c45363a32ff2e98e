/*
 * Builds the plain-text account of a finished import, appending section after section to one
 * string and leaving out those with nothing to tell. The report carries both the remarks kept and
 * the full counts, so a shortened list ends with how many more there were. The format decides only
 * whether unplaced properties are counted in cards or in lines.
 */
#include "core/contacts/importsummary.h"

#include <QStringList>

namespace qel {

QString plural(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString importSummary(const ImportReport& r, ContactFormat format, const QString& file)
{
    // The four values go in with a single arg call, which fills the places in one pass. Chained
    // calls would also replace a "%1" that happens to stand in the file name or book path.
    QString text = QStringLiteral("Imported %1 from %2 into %3%4.\n")
                       .arg(plural(r.imported, "entry", "entries"), file, r.bookPath,
                            r.created ? QStringLiteral(" (a new book)") : QString());
    if (!r.read.skipped.isEmpty()) {
        text += QStringLiteral("Skipped %1:\n").arg(r.read.skippedCount);
        for (const QString& s : r.read.skipped)
            text += QLatin1String("  ") + s + QLatin1Char('\n');
        // The list may hold fewer remarks than were counted: a count of 25 with 20 kept gives "…
        // and 5 more entries skipped."
        const int more = r.read.skippedCount - int(r.read.skipped.size());
        if (more > 0)
            text += QStringLiteral("  … and %1 skipped.\n").arg(plural(more, "more entry", "more entries"));
    }
    if (r.alreadyInBook > 0)
        text += QStringLiteral("Not added again: %1 already in the book.\n").arg(r.alreadyInBook);
    if (!r.read.cut.isEmpty()) {
        text += QStringLiteral("Cut to fit the book, %1:\n").arg(plural(r.read.cutCount, "entry", "entries"));
        for (const QString& s : r.read.cut)
            text += QLatin1String("  ") + s + QLatin1Char('\n');
        const int more = r.read.cutCount - int(r.read.cut.size());
        if (more > 0)
            text += QStringLiteral("  … and %1 cut.\n").arg(plural(more, "more entry", "more entries"));
    }
    if (!r.read.notImported.isEmpty()) {
        const bool cards = format == ContactFormat::VCard;
        const auto held = [cards](int n) { return cards ? plural(n, "card", "cards") : plural(n, "line", "lines"); };
        QStringList names;
        for (auto it = r.read.notImported.cbegin(); it != r.read.notImported.cend(); ++it)
            names << QStringLiteral("%1 (%2)").arg(it.key(), held(it.value()));
        if (r.read.otherNamesNotImported > 0)
            names << QStringLiteral("… and more names (%1)").arg(held(r.read.otherNamesNotImported));
        text += QStringLiteral("Not imported, having no place in the book: %1.\n").arg(names.join(QLatin1String(", ")));
    }
    for (const QString& note : r.read.notes)
        text += QStringLiteral("Note: %1\n").arg(note);
    if (r.read.notesLeftOut > 0)
        text += QStringLiteral("Note: … and %1.\n").arg(plural(r.read.notesLeftOut, "more note", "more notes"));
    return text;
}

}  // namespace qel
