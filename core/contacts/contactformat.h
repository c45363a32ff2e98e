// The formats contacts move in and out in: one table of their names, file
// extensions, readers and writers; and the progress of long work.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

namespace qel {

enum class ContactFormat {
    VCard,
    Csv
};

// Called now and then during long work: what is done of how much.
using ProgressFn = std::function<void(const char* stage, qint64 done, qint64 total)>;

struct Entry;
struct CardNotes;
struct ReadContacts;
struct ImportOptions;
class ContactText;
// What became of an entry given to a sink.
enum class Taken {
    Added,
    AlreadyThere,  // the book holds it already
    Stop,  // it cannot be taken, which ends the reading
};
// Where the entries read go, one by one.
using EntrySink = std::function<Taken(Entry&&)>;

struct ContactFormatInfo {
    ContactFormat format;
    const char* name;  // as --format takes it
    QStringList extensions;  // lower case, without the dot
    // Reads text (UTF-8, or a code page it recognises) into the sink.
    void (*read)(ReadContacts& read, ContactText& text, const EntrySink& sink, const ImportOptions& options,
                 const ProgressFn& progress);
    // What a file starts with, if anything, and one entry.
    void (*begin)(QByteArray& out);
    void (*append)(QByteArray& out, const Entry& entry, CardNotes& notes);
};
const std::vector<ContactFormatInfo>& contactFormats();
const ContactFormatInfo& contactFormat(ContactFormat format);
// The format of a --format name, without regard to case.
std::optional<ContactFormat> formatNamed(const QString& name);
// The format of a file name's extension, without regard to case.
std::optional<ContactFormat> formatOfFileName(const QString& path);
// The format of text by its first line that is not blank: vCard when it is
// BEGIN:VCARD, else CSV.
ContactFormat formatOfText(const QByteArray& utf8);
// "vcard or csv", for messages.
QString formatNames(const char* conjunction);

}  // namespace qel
