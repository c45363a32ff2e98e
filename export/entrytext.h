// The entry text: one entry as a few lines of plain text, the layout that the
// single-entry copy and the whole-book copies share.
#pragma once

#include <QChar>
#include <QString>

#include <vector>

namespace qel {

// The values of one entry as the main window shows them.
struct EntryValues {
    QString lastName;
    QString firstName;
    QString address;
    QString city;
    QString state;
    QString zip;
    QString code1;  // phone-type code of number 1
    QString area1;
    QString pre1;
    QString lata1;
    QString code2;
    QString area2;
    QString pre2;
    QString lata2;
};

// "Home Phone: ", "Work Phone: ", "Pager/Cellular: ", or the empty text for a
// code without a label.
QString phoneLabel(const QString& code);

// The entry with lineBreak after each of its lines: name, street, city line,
// then the labelled telephone numbers.
QString entryText(const EntryValues& entry, QChar lineBreak);

// Appends one entry of a whole-book text: its entry text and two more breaks.
void appendBookEntry(QString& text, const EntryValues& entry, QChar lineBreak);

}  // namespace qel
