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

// Syncs book and the folder of cards dir both ways.
int runSync(const QString& book, const QString& dir, bool deleteAll);
// Pairs book with the CardDAV address book at url through vdirsyncer, then
// syncs them.
int runSyncSetup(const QString& book, const QString& url, const QString& user, const QString& passwordCommand);
// Syncs a set-up book with its server: vdirsyncer, the book with its
// folder, vdirsyncer again.
int runServerSync(const QString& book, bool deleteAll);
// vdirsyncer's resolver of a card changed on both sides: ours wins, theirs
// is kept in folder.
int runKeepConflict(const QString& folder, const QString& ours, const QString& theirs);

}  // namespace qel::cli
