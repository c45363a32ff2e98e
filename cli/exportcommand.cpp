#include "cli/commands.h"

#include "cli/output.h"
#include "core/contacts/contactexport.h"
#include "core/contacts/importsummary.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <functional>

namespace qel::cli {

namespace {

bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

int runExport(ContactFormat format, const QString& book, const QString& file)
{
    if (!file.isEmpty() && sameFile(book, file)) {
        say(QStringLiteral("qeladdress: %1 is the book itself; it is not overwritten.\n").arg(file));
        return 1;
    }
    ProgressLine progress;
    QByteArray out;
    const ExportReport r = exportContacts(format, book, out, std::ref(progress));
    progress.finish();
    if (!r.failure.isEmpty()) {
        say(QStringLiteral("qeladdress: %1\n").arg(r.failure));
        return 1;
    }
    // A file is replaced whole or not at all.
    if (file.isEmpty()) {
        QFile standardOutput;
        if (!standardOutput.open(stdout, QIODevice::WriteOnly) || standardOutput.write(out) != out.size()
            || !standardOutput.flush()) {
            say(QStringLiteral("qeladdress: Cannot write to standard output: %1.\n").arg(standardOutput.errorString()));
            return 1;
        }
    } else {
        QSaveFile saved(file);
        if (!saved.open(QIODevice::WriteOnly) || saved.write(out) != out.size() || !saved.commit()) {
            say(QStringLiteral("qeladdress: Cannot write %1: %2.\n").arg(file, saved.errorString()));
            return 1;
        }
    }
    QString text = QStringLiteral("Exported %1 from %2 to %3.\n")
                       .arg(plural(r.exported, "entry", "entries"), book,
                            file.isEmpty() ? QStringLiteral("standard output") : file);
    if (r.notes.mixedLineBreaks > 0)
        text += QStringLiteral("Note: %1 mixed kinds of line break (LF, CR LF, CR); vCard has one kind, so they read "
                               "back as LF.\n")
                    .arg(plural(r.notes.mixedLineBreaks, "value", "values"));
    if (r.notes.unsplittableNumbers > 0)
        text += QStringLiteral("Note: %1 held \"(\", \")\" or \"-\" in its parts; it reads back into the memo.\n")
                    .arg(plural(r.notes.unsplittableNumbers, "number", "numbers"));
    if (r.notes.otherPhoneTypes > 0)
        text += QStringLiteral("Note: %1 other than 0, 1, 2 and 3 read back as 1 (no type).\n")
                    .arg(plural(r.notes.otherPhoneTypes, "phone-type code", "phone-type codes"));
    say(text);
    return 0;
}

}  // namespace qel::cli
