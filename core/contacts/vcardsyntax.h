// vCard files: a reader of versions 2.1, 3.0 and 4.0 as address books write
// them (folded lines, quoted-printable with soft line breaks, CHARSET, bare
// 2.1 type parameters, CRLF or LF), and a writer of version 4.0.
//
// The reader gives each property's value decoded to text but with its
// backslash escapes still in place, since where a value splits (the
// semicolons of N and ADR) depends on the property; vcardText and
// vcardComponents finish the job.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qel {

struct VCardParam {
    QByteArray name;  // upper case; a bare 2.1 parameter ("HOME") is a TYPE
    QStringList values;
};

struct VCardProperty {
    qint64 line = 0;  // where it starts in the file, from 1
    QByteArray group;  // upper case: "ITEM1" of "item1.TEL"; empty when none
    QByteArray name;  // upper case, without its group
    std::vector<VCardParam> params;
    QString value;  // decoded, escapes kept; a binary value as its base64 text
    bool binary = false;  // base64 data (a photo, a key): never decoded as text

    // Every value of the named parameter, TYPE lists split at their commas.
    QStringList paramValues(const char* name) const;
    // Whether a TYPE value is this one, without regard to case.
    bool hasType(const char* type) const;
};

struct VCard {
    qint64 line = 0;  // of BEGIN:VCARD
    QByteArray version;  // as written: "2.1", "3.0", "4.0"
    bool complete = false;  // END:VCARD was reached
    bool tooLong = false;  // longer than kMaxCardBytes: its lines were passed over, none read
    bool notUtf8 = false;  // a text value without CHARSET was read as Windows-1252
    QByteArrayList unknownCharsets;  // CHARSET names that are not known; read as UTF-8 or Windows-1252
    int badLines = 0;  // lines without a colon, which are no property
    std::vector<VCardProperty> properties;
};

// The longest card read: a real one, photo and all, is far shorter, and a
// card is held whole while it is read.
constexpr qsizetype kMaxCardBytes = qsizetype(1) << 20;

class ContactText;

class VCardReader {
public:
    // Reads the text as it comes; text must be open and outlive the reader.
    explicit VCardReader(ContactText& text);
    // Bytes held already.
    explicit VCardReader(const QByteArray& data);
    ~VCardReader();
    VCardReader(const VCardReader&) = delete;
    VCardReader& operator=(const VCardReader&) = delete;

    // The next card of the file; false when there is none left.
    bool next(VCard& card);
    // Lines outside any card that are not blank.
    int strayLines() const { return strayLines_; }
    // Whether anything but white space and line ends was outside the cards.
    bool textOutsideCards() const { return textOutside_; }
    // Where the reader is, in bytes, for progress.
    qint64 position() const { return dropped_ + pos_; }

private:
    // The next line, from the text held: begin and end as offsets into it
    // (valid while a card is held), or, for a line longer than any card,
    // what tells it, in longLine_.
    bool nextLine(const char*& begin, const char*& end);
    bool longLine(const char*& begin, const char*& end);
    void start();
    std::unique_ptr<ContactText> owned_;
    ContactText& text_;
    qsizetype pos_ = 0;  // in the text held
    qint64 dropped_ = 0;  // bytes before it, done with
    qsizetype lineStart_ = 0;  // of the line last read, in the text held
    bool holding_ = false;  // the lines of a card are kept in the text held
    qint64 lineNumber_ = 0;
    char lineEnd_ = '\n';
    int strayLines_ = 0;
    bool textOutside_ = false;
    bool heldBegin_ = false;  // the line last read begins the next card
    QByteArray longLine_;
};

// A text value with its escapes undone: \n or \N a line feed, \\ \, \; \:
// the character itself. Other backslashes stay as written. Every line break
// (CR LF, CR, as quoted-printable gives them) becomes a line feed.
QString vcardText(const QString& raw);
// A structured value (N, ADR) split at its unescaped semicolons, each part
// unescaped.
QStringList vcardComponents(const QString& raw);

// A vCard 4.0 writer: folded at 75 octets with CRLF, values escaped.
class VCardWriter {
public:
    explicit VCardWriter(QByteArray& out) : out_(out) { }
    void begin();
    void end();
    // name with parameters as written ("TEL;TYPE=home"), the text value.
    void text(const QByteArray& nameAndParams, const QString& value);
    // A structured value: its parts joined by semicolons, each escaped.
    void components(const QByteArray& nameAndParams, const QStringList& parts);

private:
    void line(const QByteArray& content);
    QByteArray& out_;
};

// How a text is written in a vCard value: \ , ; escaped, every line break
// (LF, CR LF, CR) written as \n.
QString vcardEscaped(const QString& text);

}  // namespace qel
