// Import of a vCard or CSV file into a book. Every contact with a name, a
// number, an e-mail or an address lands as one entry: what does not fit its
// field is cut on a character boundary and named, unless the import is
// strict, which leaves such a contact out. What has no place in the book is
// named too.
#pragma once

#include "core/book/entry.h"
#include "core/contacts/contactformat.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace qel {

// How many of each kind of remark a summary lists; the rest are counted.
constexpr int kMaxListed = 100;

struct ImportOptions {
    // A contact with a value longer than its field is left out, not cut.
    bool strict = false;
    // Contacts whose sixteen values equal an entry of the book are added
    // all the same.
    bool duplicates = false;
};

struct ReadContacts {
    QStringList skipped;  // the first kMaxListed: "card 3 (line 17): why", in file order
    int skippedCount = 0;  // every entry skipped, listed or not
    QStringList cut;  // the first kMaxListed: "card 3 (line 40): Notes cut from 534 to 200 characters."
    int cutCount = 0;  // every entry with a cut value
    QMap<QString, int> notImported;  // name -> cards or records that held it; the first kMaxListed names
    int otherNamesNotImported = 0;  // names beyond those
    QStringList notes;  // how the file was read, where it matters; the first kMaxListed
    int notesLeftOut = 0;
    QString failure;  // the file holds no contacts of the format
};
// Reads the entries of a file's bytes (UTF-8, UTF-16 or Windows-1252) into
// the sink; no book is touched. The one reader of every import.
ReadContacts readContacts(ContactFormat format, const QByteArray& data, const EntrySink& sink,
                          const ImportOptions& options = {}, const ProgressFn& progress = {});
// The same of text being read, open.
ReadContacts readContacts(ContactFormat format, ContactText& text, const EntrySink& sink,
                          const ImportOptions& options = {}, const ProgressFn& progress = {});

// The readers of the format table.
void readVCardContacts(ReadContacts& read, ContactText& text, const EntrySink& sink, const ImportOptions& options,
                       const ProgressFn& progress);
void readCsvContacts(ReadContacts& read, ContactText& text, const EntrySink& sink, const ImportOptions& options,
                     const ProgressFn& progress);

// The most columns a CSV header may have; a real one has at most a few
// hundred.
constexpr int kMaxCsvColumns = 1000;

// The file name that stands for standard input.
inline const QString kStandardInput = QStringLiteral("-");

struct ImportReport {
    ReadContacts read;
    ContactFormat format = ContactFormat::VCard;  // as read: given, or told by the file
    int imported = 0;
    int alreadyInBook = 0;  // contacts equal to an entry of the book, not added again
    QString bookPath;  // as used: ".qel" added to a new book's bare name
    bool created = false;
    QString failure;  // nothing was imported: the file or the book failed
};
// Reads the file ("-": standard input) and adds its entries to the book as
// they are read, in one transaction (all of them or none), creating the
// book when it is missing. Without a format, the file's extension tells it,
// else its first line. A book that a running program has open is refused.
// The file is read as it is imported, in the same memory whatever its size.
ImportReport importContacts(std::optional<ContactFormat> format, const QString& filePath, const QString& bookPath,
                            const ProgressFn& progress = {}, const ImportOptions& options = {});

struct ContactCount {
    int contacts = 0;  // the entries an import of the file would add
    QString failure;  // the file cannot be read; the words of an import
};
// Reads the file as an import does and counts the entries it would add; no
// book is touched. The format, when not given, as an import finds it.
ContactCount countContacts(std::optional<ContactFormat> format, const QString& filePath);

}  // namespace qel
