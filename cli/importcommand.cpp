/*
 * Runs one import with a progress line, then reports the result and turns it into an exit status.
 */
#include "cli/commands.h"

#include "cli/output.h"
#include "core/contacts/contactimport.h"
#include "core/contacts/importsummary.h"

#include <functional>

namespace qel::cli {

int runImport(std::optional<ContactFormat> format, const QString& file, const QString& book,
              const ImportOptions& options)
{
    ProgressLine progress;
    const ImportReport r = importContacts(format, file, book, std::ref(progress), options);
    progress.finish();
    if (!r.failure.isEmpty()) {
        say(QStringLiteral("qeladdress: %1\n").arg(r.failure));
        return 1;
    }
    say(importSummary(r, r.format, file == kStandardInput ? QStringLiteral("standard input") : file));
    // A single skipped contact is enough for status 1, even though the summary is printed as
    // usual.
    return r.read.skippedCount == 0 ? 0 : 1;
}

}  // namespace qel::cli
