#include "cli/commands.h"

#include "cli/output.h"
#include "core/contacts/contactexport.h"
#include "core/contacts/importsummary.h"

#include <QFileInfo>

#include <csignal>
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
    // A reader that goes away (a pipe to "head") is a failed write to be
    // told, not a signal that ends the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    auto cannotWrite = [&](const QString& why) {
        say(file.isEmpty() ? QStringLiteral("qeladdress: Cannot write to standard output: %1.\n").arg(why)
                           : QStringLiteral("qeladdress: Cannot write %1: %2.\n").arg(file, why));
        return 1;
    };
    // Opened with the first bytes, once the book has been read: a file that
    // is written in place is not emptied for a book that cannot be read.
    OutputTarget target(file);
    bool opened = false;
    bool ready = false;
    auto open = [&] {
        if (!opened) {
            opened = true;
            ready = !target.open();
        }
        return ready;
    };
    ProgressLine progress;
    const ExportReport r = exportContacts(
        format, book, [&](const QByteArray& bytes) { return open() && target.write(bytes); }, std::ref(progress));
    progress.finish();
    if (!r.failure.isEmpty()) {
        // A file begun is dropped with its temporary; the old one stays.
        say(QStringLiteral("qeladdress: %1\n").arg(r.failure));
        return 1;
    }
    if (r.stopped || !open() || !target.finish())
        return cannotWrite(target.error());
    QString text = QStringLiteral("Exported %1 from %2 to %3.\n")
                       .arg(plural(r.exported, "entry", "entries"), book,
                            file.isEmpty() ? QStringLiteral("standard output") : file);
    if (r.notes.mixedLineBreaks > 0)
        text += QStringLiteral("Note: %1 mixed kinds of line break (LF, CR LF, CR); vCard has one kind, so they read "
                               "back as LF.\n")
                    .arg(plural(r.notes.mixedLineBreaks, "value", "values"));
    // Not only "(", ")" or "-" in a part: a number of all digits that has
    // not the North American shape is kept as written when read back too.
    if (r.notes.unsplittableNumbers > 0)
        text += QStringLiteral("Note: %1 not split back into area code, exchange and line; %2 back into the memo "
                               "as written.\n")
                    .arg(plural(r.notes.unsplittableNumbers, "phone number is", "phone numbers are"),
                         r.notes.unsplittableNumbers == 1 ? QStringLiteral("it reads") : QStringLiteral("they read"));
    if (r.notes.otherPhoneTypes > 0)
        text += QStringLiteral("Note: %1 other than 0, 1, 2 and 3 read back as 1 (no type).\n")
                    .arg(plural(r.notes.otherPhoneTypes, "phone-type code", "phone-type codes"));
    say(text);
    return 0;
}

}  // namespace qel::cli
