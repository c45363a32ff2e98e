// Import of a vCard or CSV file into a book. Nothing is cut: an entry that
// cannot be stored whole is reported and left out; what has no place in the
// book is named.
#pragma once

#include "core/book/entry.h"
#include "core/contacts/contactformat.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace qel {

// How many of each kind of remark a summary lists; the rest are counted.
constexpr int kMaxListed = 100;

struct ReadContacts {
    std::vector<Entry> entries;  // kept by readContacts; an import writes them as they are read
    QStringList skipped;  // the first kMaxListed: "card 3 (line 17): why", in file order
    int skippedCount = 0;  // every entry skipped, listed or not
    QMap<QString, int> notImported;  // name -> cards or records that held it; the first kMaxListed names
    int otherNamesNotImported = 0;  // names beyond those
    QStringList notes;  // how the file was read, where it matters; the first kMaxListed
    int notesLeftOut = 0;
    QString failure;  // the file holds no contacts of the format
};
// The entries of a file's bytes; no book is touched.
ReadContacts readContacts(ContactFormat format, const QByteArray& data, const ProgressFn& progress = {});

// The most columns a CSV header may have; a real one has at most a few
// hundred.
constexpr int kMaxCsvColumns = 1000;

// The largest file an import reads. It is held whole while it is read, and
// as text (twice its size) when it is CSV; a larger file is refused before
// it is read.
constexpr qint64 kMaxImportBytes = qint64(256) << 20;

struct ImportReport {
    ReadContacts read;
    int imported = 0;
    QString bookPath;  // as used: ".qel" added to a new book's bare name
    bool created = false;
    QString failure;  // nothing was imported: the file or the book failed
};
// Reads the file and adds its entries to the book as they are read, in one
// transaction (all of them or none), creating the book when it is missing. A book that a running program has
// open is refused, and so is a file larger than kMaxImportBytes.
ImportReport importContacts(ContactFormat format, const QString& filePath, const QString& bookPath,
                            const ProgressFn& progress = {});

struct ContactCount {
    int contacts = 0;  // the entries an import of the file would add
    QString failure;  // the file cannot be read; the words of an import
};
// Reads the file as an import does and counts the entries it would add; no
// book is touched.
ContactCount countContacts(ContactFormat format, const QString& filePath);

}  // namespace qel
