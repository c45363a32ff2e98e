// Export of a book to a vCard or CSV file.
#pragma once

#include "core/contacts/contactformat.h"
#include "core/contacts/vcardmapping.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace qel {

struct ExportReport {
    int exported = 0;
    CardNotes notes;
    QString failure;  // the book could not be read
    bool stopped = false;  // the writer refused the bytes; it knows why
};

// Takes the next bytes of the export; false stops it.
using ExportWriter = std::function<bool(const QByteArray& bytes)>;

// Every entry of the book in Last Name order, handed to write a piece at a
// time as it is read: the memory it needs does not grow with the book. The
// book is opened for reading only.
ExportReport exportContacts(ContactFormat format, const QString& bookPath, const ExportWriter& write,
                            const ProgressFn& progress = {});
// The same, appended to out.
ExportReport exportContacts(ContactFormat format, const QString& bookPath, QByteArray& out,
                            const ProgressFn& progress = {});

}  // namespace qel
