// What an import says when it is done: what was imported from where into
// which book, what was skipped and why, what had no place in the book, and
// how the file was read. The command line prints it; a window shows it.
#pragma once

#include "core/contacts/contactformat.h"
#include "core/contacts/contactimport.h"

#include <QString>

namespace qel {

// The summary of an import of file that did not fail, one line a remark,
// each ending with a line feed.
QString importSummary(const ImportReport& report, ContactFormat format, const QString& file);

// "1 entry", "2 entries".
QString plural(int n, const char* one, const char* many);

}  // namespace qel
