// An entry of a book: its sixteen values by name, and the one table that ties
// each field to its column of table "Add", its length, the main window's
// control that shows it, that control's focus code and how much the user may
// type into it. The telephone numbers, their phone types and the search
// criteria are tables here too. Nothing else restates these facts: the book's
// schema and the main window's lists are built from the table, and what cannot
// be (the layout's bound controls, the contacts' field names) is checked
// against it by the tests.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

namespace qel {

// In the order of the table's columns.
enum class Field {
    FirstName,
    LastName,
    Address,
    City,
    State,
    Zip,
    Area1,
    Phone1,
    Lata1,
    Area2,
    Phone2,
    Lata2,
    Email,
    HPPC1,
    HPPC2,
    Memo,
};
inline constexpr int kFieldCount = 16;

struct Entry {
    QString firstName;
    QString lastName;
    QString address;
    QString city;
    QString state;
    QString zip;
    QString area1;  // number 1: area code
    QString phone1;  // number 1: exchange
    QString lata1;  // number 1: last four digits
    QString area2;
    QString phone2;
    QString lata2;
    QString email;
    QString hppc1;  // phone-type code of number 1
    QString hppc2;
    QString memo;

    QString& operator[](Field field);
    const QString& operator[](Field field) const;
    // The values in column order, and back (missing values are empty).
    QStringList values() const;
    static Entry fromValues(const QStringList& values);

    bool operator==(const Entry& other) const { return values() == other.values(); }
    bool operator!=(const Entry& other) const { return !(*this == other); }
};

struct FieldInfo {
    Field field;
    const char* column;  // of table "Add"
    int maxLength;  // of the column, in characters
    const char* control;  // the main window's bound control
    int focusCode;  // the control's focus code; -1 for the hidden boxes
    int typingLimit;  // what the user may type into the control; 0: no limit
    QString Entry::*value;
};

// All sixteen, in column order.
const std::array<FieldInfo, kFieldCount>& entryFields();
const FieldInfo& fieldInfo(Field field);
// The field of a column name (exact spelling), or nothing.
const FieldInfo* fieldOfColumn(const QString& column);
// The field whose control has this focus code (1 to 14), or nothing.
const FieldInfo* fieldOfFocusCode(int code);
QString columnName(Field field);

// The search text box is not a field, but has a focus code of its own.
inline constexpr int kSearchBoxFocusCode = 15;
inline constexpr const char* kSearchBoxControl = "fldSearchBox";

// The three phone types by option index (0 Home, 1 Work, 2 Pager/Cellular):
// the code stored for each and its label in the entry text.
struct PhoneType {
    const char* code;
    const char* label;
};
const std::array<PhoneType, 3>& phoneTypes();
// The option indexes, and none.
enum PhoneTypeIndex : int {
    kUntypedPhone = -1,
    kHomePhone = 0,
    kWorkPhone = 1,
    kPagerPhone = 2,
};
// The code of a number with no type chosen; a new entry receives it.
inline const QString kNoPhoneType = QStringLiteral("1");
// The code stored for an option index; kNoPhoneType for kUntypedPhone.
QString phoneTypeCode(int index);
// The option index of a code, or -1 for any other text.
int phoneTypeIndex(const QString& code);
// The same for a code as the file holds it (UTF-8).
int phoneTypeIndex(std::string_view code);

// The four fields of telephone number 1 or 2.
struct NumberFields {
    Field area;
    Field exchange;
    Field line;
    Field type;
};
const NumberFields& numberFields(int number);

// The search criteria list: caption and the column it searches (and sorts by
// at the next opening), in list order.
struct Criterion {
    const char* caption;
    Field field;
};
const std::array<Criterion, 7>& searchCriteria();

}  // namespace qel
