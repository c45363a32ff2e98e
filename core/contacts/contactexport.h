// Export of a book to a vCard or CSV file.
#pragma once

#include "core/contacts/contactformat.h"
#include "core/contacts/vcardmapping.h"

#include <QByteArray>
#include <QString>

namespace qel {

struct ExportReport {
    int exported = 0;
    CardNotes notes;
    QString failure;
};
// Every entry of the book in Last Name order, appended to out.
ExportReport exportContacts(ContactFormat format, const QString& bookPath, QByteArray& out,
                            const ProgressFn& progress = {});

}  // namespace qel
