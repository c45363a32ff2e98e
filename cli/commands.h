// The commands without a window, each given its checked arguments; each
// says what it did on standard error and gives the exit status.
#pragma once

#include "core/contacts/contactformat.h"
#include "core/contacts/contactimport.h"

#include <QString>

#include <optional>

namespace qel::cli {

// Adds the entries of file ("-": standard input) to book (created when
// missing); without a format, the file tells it.
int runImport(std::optional<ContactFormat> format, const QString& file, const QString& book,
              const ImportOptions& options);
// Writes every entry of book to file, or to standard output when file is
// empty.
int runExport(ContactFormat format, const QString& book, const QString& file);

}  // namespace qel::cli
