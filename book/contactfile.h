// Import of a vCard or CSV file into a book, and export of a book to one.
// Nothing is cut: an entry that cannot be stored whole is reported and left
// out; what has no place in the book is named.
#pragma once

#include "book/contacts.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qel {

enum class ContactFormat {
    VCard,
    Csv
};

// Called now and then during long work: what is done of how much.
using ProgressFn = std::function<void(const char* stage, qint64 done, qint64 total)>;

struct ReadContacts {
    std::vector<Entry> entries;
    QStringList skipped;  // "card 3 (line 17): why", in file order
    QMap<QString, int> notImported;  // name -> cards or records that held it
    QStringList notes;  // how the file was read, where it matters
    QString failure;  // the file holds no contacts of the format
};
// The entries of a file's bytes; no book is touched.
ReadContacts readContacts(ContactFormat format, const QByteArray& data, const ProgressFn& progress = {});

// The largest file an import reads. Its entries are held in memory until
// they are written in one transaction, which takes several times the
// file's size; a larger file is refused before it is read.
constexpr qint64 kMaxImportBytes = qint64(256) << 20;

struct ImportReport {
    ReadContacts read;
    int imported = 0;
    QString bookPath;  // as used: ".qel" added to a new book's bare name
    bool created = false;
    QString failure;  // nothing was imported: the file or the book failed
};
// Reads the file and adds its entries to the book in one transaction,
// creating the book when it is missing. A book that a running program has
// open is refused, and so is a file larger than kMaxImportBytes.
ImportReport importContacts(ContactFormat format, const QString& filePath, const QString& bookPath,
                            const ProgressFn& progress = {});

struct ExportReport {
    int exported = 0;
    CardNotes notes;
    QString failure;
};
// Every entry of the book in Last Name order, appended to out.
ExportReport exportContacts(ContactFormat format, const QString& bookPath, QByteArray& out,
                            const ProgressFn& progress = {});

}  // namespace qel
