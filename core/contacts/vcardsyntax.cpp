#include "core/contacts/vcardsyntax.h"

#include "core/contacts/contacttext.h"
#include "engine/codepage.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <cstring>

namespace qel {

namespace {

bool startsWithNoCase(const char* begin, const char* end, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (static_cast<std::size_t>(end - begin) < n)
        return false;
    return qstrnicmp(begin, prefix, static_cast<uint>(n)) == 0;
}

// The line, without trailing blanks, is exactly this text (case ignored).
bool isLine(const char* begin, const char* end, const char* text)
{
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    const std::size_t n = std::strlen(text);
    return static_cast<std::size_t>(end - begin) == n && qstrnicmp(begin, text, static_cast<uint>(n)) == 0;
}

bool isBlank(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p)
        if (*p != ' ' && *p != '\t')
            return false;
    return true;
}

// Where the value starts: the first colon outside a quoted parameter value.
// Some exporters leave a colon unquoted inside LABEL=: there a colon is the
// label's own when no semicolon comes before the next colon, since the
// structured value after the real one starts with its parts.
qsizetype colonOf(const QByteArray& line)
{
    bool quoted = false;
    bool inLabel = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == ';') {
            inLabel = line.size() - i - 1 >= 6 && qstrnicmp(line.constData() + i + 1, "LABEL=", 6) == 0;
        } else if (c == ':') {
            if (inLabel) {
                const qsizetype next = line.indexOf(':', i + 1);
                const qsizetype semicolon = line.indexOf(';', i + 1);
                if (next > 0 && (semicolon < 0 || semicolon > next))
                    continue;
            }
            return i;
        }
    }
    return -1;
}

QList<QByteArray> splitOutsideQuotes(const QByteArray& text, char separator)
{
    QList<QByteArray> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted) {
            parts << text.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << text.mid(start);
    return parts;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray decodeQuotedPrintable(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size() && hexDigit(in[i + 1]) >= 0 && hexDigit(in[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(in[i + 1]) * 16 + hexDigit(in[i + 2]));
            i += 2;
        } else {
            out += in[i];  // a stray '=' stays as written
        }
    }
    return out;
}

// A parameter value of 4.0 (RFC 6868): ^n a line feed, ^' a double quote,
// ^^ a caret.
QString paramValue(const QByteArray& raw)
{
    QByteArray text = raw;
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        text = text.mid(1, text.size() - 2);
    QString value = QString::fromUtf8(text);
    if (!value.contains(QLatin1Char('^')))
        return value;
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('^') && i + 1 < value.size()) {
            const QChar next = value[i + 1];
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('\'')) {
                out += QLatin1Char('"');
                ++i;
                continue;
            }
            if (next == QLatin1Char('^')) {
                out += QLatin1Char('^');
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// UTF-8 when the bytes are UTF-8, else the code page most old address books
// wrote in.
QString utf8OrCp1252(QByteArrayView bytes, bool& notUtf8)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (!decoder.hasError())
        return text;
    notUtf8 = true;
    return fromCp1252(bytes.toByteArray());
}

QByteArray upper(QByteArray text)
{
    return text.trimmed().toUpper();
}

bool isEncodingName(const QByteArray& name)
{
    return name == "QUOTED-PRINTABLE" || name == "BASE64" || name == "B" || name == "8BIT" || name == "7BIT";
}

void addProperty(VCard& card, const QByteArray& line, qint64 lineNumber, int& badLines)
{
    const qsizetype colon = colonOf(line);
    if (colon < 0) {
        if (!isBlank(line.constData(), line.constData() + line.size()))
            ++badLines;
        return;
    }
    VCardProperty property;
    property.line = lineNumber;
    // Most lines have no parameters: no need to split them.
    const bool hasParams = std::memchr(line.constData(), ';', static_cast<std::size_t>(colon)) != nullptr;
    const QList<QByteArray> header =
        hasParams ? splitOutsideQuotes(line.left(colon), ';') : QList<QByteArray>{line.left(colon)};
    QByteArray name = upper(header.first());
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0) {
        property.group = name.left(dot);
        name = name.mid(dot + 1);
    }
    property.name = name;

    QByteArray encoding;
    QByteArray charset;
    for (qsizetype i = 1; i < header.size(); ++i) {
        const QByteArray& part = header[i];
        const qsizetype equals = part.indexOf('=');
        VCardParam param;
        if (equals < 0) {
            const QByteArray bare = upper(part);
            if (bare.isEmpty())
                continue;
            param.name = isEncodingName(bare) ? QByteArray("ENCODING") : QByteArray("TYPE");
            param.values << QString::fromLatin1(bare);
        } else {
            param.name = upper(part.left(equals));
            // A printed address is one text, commas and all.
            if (param.name == "LABEL")
                param.values << paramValue(part.mid(equals + 1));
            else
                for (const QByteArray& v : splitOutsideQuotes(part.mid(equals + 1), ',')) {
                    // TYPE="work,voice" is a list too.
                    if (param.name == "TYPE")
                        param.values << paramValue(v.trimmed()).split(QLatin1Char(','));
                    else
                        param.values << paramValue(v.trimmed());
                }
        }
        if (param.name == "ENCODING" && !param.values.isEmpty())
            encoding = param.values.first().toUpper().toLatin1();
        if (param.name == "CHARSET" && !param.values.isEmpty())
            charset = param.values.first().toLatin1();
        property.params.push_back(std::move(param));
    }

    const QByteArrayView rawValue(line.constData() + colon + 1, line.size() - colon - 1);
    // Base64 without a character set is data: a photo, a logo, a sound, a
    // key. It is never text, whatever its bytes.
    const bool base64 = encoding == "BASE64" || encoding == "B";
    if ((base64 && charset.isEmpty())
        || property.paramValues("VALUE").contains(QLatin1String("binary"), Qt::CaseInsensitive)) {
        property.binary = true;
        property.value = QString::fromLatin1(rawValue);
        card.properties.push_back(std::move(property));
        return;
    }
    if (encoding.isEmpty() && charset.isEmpty()) {
        bool notUtf8 = false;
        property.value = utf8OrCp1252(rawValue, notUtf8);
        card.notUtf8 = card.notUtf8 || notUtf8;
        card.properties.push_back(std::move(property));
        return;
    }
    QByteArray bytes = rawValue.toByteArray();
    if (encoding == "QUOTED-PRINTABLE")
        bytes = decodeQuotedPrintable(bytes);
    else if (base64)
        bytes = QByteArray::fromBase64(bytes);

    const QByteArray charsetName = charset.toUpper();
    // ASCII reads the same in every set but the wide ones.
    const bool wide =
        charsetName.startsWith("UTF-16") || charsetName.startsWith("UTF-32") || charsetName.startsWith("UCS");
    if (!charset.isEmpty() && charsetName != "UTF-8" && charsetName != "US-ASCII" && (wide || !isAscii(bytes))) {
        if (std::optional<QString> text = fromCharset(bytes, charset)) {
            property.value = *text;
        } else {
            if (!card.unknownCharsets.contains(charset))
                card.unknownCharsets << charset;
            property.value = utf8OrCp1252(bytes, card.notUtf8);
        }
    } else {
        bool notUtf8 = false;
        property.value = utf8OrCp1252(bytes, notUtf8);
        // A CHARSET=UTF-8 that is not UTF-8 says so too.
        card.notUtf8 = card.notUtf8 || notUtf8;
    }
    card.properties.push_back(std::move(property));
}

// A base64 value of 2.1 goes on in the lines that follow, indented or not,
// up to a blank line.
bool isBase64Property(const QByteArray& line)
{
    const qsizetype colon = colonOf(line);
    if (colon < 0)
        return false;
    const QByteArray header = line.left(colon).toUpper();
    return header.contains("BASE64") || header.contains("ENCODING=B");
}

bool isBase64Text(const char* begin, const char* end)
{
    if (begin == end)
        return false;
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
              || c == '=' || c == ' ' || c == '\t'))
            return false;
    }
    return true;
}

// A quoted-printable value that ends in '=' goes on in the next line.
bool softLineBreak(const QByteArray& line)
{
    if (!line.endsWith('='))
        return false;
    const qsizetype colon = colonOf(line);
    if (colon < 0)
        return false;
    return line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

}  // namespace

QStringList VCardProperty::paramValues(const char* wanted) const
{
    QStringList values;
    for (const VCardParam& p : params)
        if (p.name == wanted)
            values << p.values;
    return values;
}

bool VCardProperty::hasType(const char* type) const
{
    for (const VCardParam& p : params) {
        if (p.name != "TYPE")
            continue;
        for (const QString& v : p.values)
            if (v.compare(QLatin1String(type), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

namespace {

std::unique_ptr<ContactText> heldText(const QByteArray& data)
{
    auto text = std::make_unique<ContactText>(data, data.size() + 1, data.size() + 1);
    text->openAsIs();
    return text;
}

}  // namespace

VCardReader::VCardReader(ContactText& text) : text_(text)
{
    start();
}

VCardReader::VCardReader(const QByteArray& data) : owned_(heldText(data)), text_(*owned_)
{
    start();
}

void VCardReader::start()
{
    while (text_.size() < 3 && text_.more()) {
    }
    const QByteArrayView head(text_.data(), text_.size());
    if (head.startsWith("\xEF\xBB\xBF")) {
        pos_ = 3;
        textOutside_ = true;
    }
    // A file of old Macintosh line ends has no line feed at all.
    if (!head.contains('\n') && head.contains('\r'))
        lineEnd_ = '\r';
}

VCardReader::~VCardReader() = default;

bool VCardReader::nextLine(const char*& begin, const char*& end)
{
    if (!holding_ && pos_ > 0) {
        text_.drop(pos_);
        dropped_ += pos_;
        pos_ = 0;
    }
    lineStart_ = pos_;
    qsizetype searched = pos_;
    const char* newline = nullptr;
    for (;;) {
        const qsizetype size = text_.size();
        newline = static_cast<const char*>(
            std::memchr(text_.data() + searched, lineEnd_, static_cast<std::size_t>(size - searched)));
        if (newline)
            break;
        searched = size;
        if (size - pos_ > kMaxCardBytes)
            return longLine(begin, end);
        if (!text_.more())
            break;
    }
    const char* data = text_.data();
    const qsizetype size = text_.size();
    if (pos_ >= size)
        return false;
    begin = data + pos_;
    end = newline ? newline : data + size;
    pos_ = (end - data) + (newline ? 1 : 0);
    // CR LF, and the CR CR LF of some phones.
    while (end > begin && end[-1] == '\r')
        --end;
    ++lineNumber_;
    return true;
}

bool VCardReader::longLine(const char*& begin, const char*& end)
{
    // No card holds such a line: it is passed over, not held. What matters
    // of it is how it starts and whether the rest is blank.
    constexpr qsizetype kStart = 16;
    longLine_ = QByteArray(text_.data() + pos_, kStart);
    bool cr = false;
    bool other = false;
    const auto look = [&](const char* p, const char* stop) {
        for (; p < stop && !other; ++p) {
            if (*p == '\r')
                cr = true;
            else if (cr || (*p != ' ' && *p != '\t'))
                other = true;
        }
    };
    look(text_.data() + pos_ + kStart, text_.data() + text_.size());
    for (;;) {
        dropped_ += text_.size();
        text_.drop(text_.size());
        pos_ = 0;
        if (!text_.more())
            break;
        const char* data = text_.data();
        const auto* newline =
            static_cast<const char*>(std::memchr(data, lineEnd_, static_cast<std::size_t>(text_.size())));
        if (newline) {
            look(data, newline);
            pos_ = newline - data + 1;
            break;
        }
        look(data, data + text_.size());
    }
    if (other)
        longLine_ += '\x01';
    lineStart_ = 0;  // what came before is gone
    begin = longLine_.constData();
    end = begin + longLine_.size();
    ++lineNumber_;
    return true;
}

bool VCardReader::next(VCard& card)
{
    card = VCard();
    const char* begin = nullptr;
    const char* end = nullptr;
    if (heldBegin_) {
        // The card before is done with: only its last line is held.
        heldBegin_ = false;
        text_.drop(lineStart_);
        dropped_ += lineStart_;
        pos_ -= lineStart_;
        lineStart_ = 0;
    } else {
        for (;;) {
            if (!nextLine(begin, end))
                return false;
            if (isLine(begin, end, "BEGIN:VCARD"))
                break;
            if (!isBlank(begin, end)) {
                ++strayLines_;
                for (const char* p = begin; p < end && !textOutside_; ++p)
                    textOutside_ = *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n';
            }
        }
    }
    card.line = lineNumber_;

    // The card's physical lines first: how they unfold depends on the
    // version, which may come anywhere in a 2.1 card. They stay in the text
    // held, named by where they are in it.
    struct Raw {
        qsizetype begin;
        qsizetype end;
        qint64 number;
    };
    std::vector<Raw> lines;
    lines.reserve(32);
    card.properties.reserve(16);
    int nested = 0;  // inside a 2.1 AGENT's own card
    const qint64 cardStart = position();
    holding_ = true;
    bool afterAgent = false;  // the line before was AGENT:, whose card follows
    for (;;) {
        if (!nextLine(begin, end))
            break;  // the file ends inside the card
        if (!card.tooLong && position() - cardStart > kMaxCardBytes) {
            card.tooLong = true;
            lines = std::vector<Raw>();
            holding_ = false;
        }
        if (nested > 0) {
            if (isLine(begin, end, "BEGIN:VCARD"))
                ++nested;
            else if (isLine(begin, end, "END:VCARD"))
                --nested;
            continue;
        }
        if (isLine(begin, end, "END:VCARD")) {
            card.complete = true;
            break;
        }
        if (isLine(begin, end, "BEGIN:VCARD")) {
            if (afterAgent) {
                ++nested;
                continue;
            }
            // A card that never ended: this line begins the next one.
            heldBegin_ = true;
            break;
        }
        afterAgent = isLine(begin, end, "AGENT:");
        if (card.tooLong)
            continue;
        const char* base = text_.data();
        lines.push_back({begin - base, end - base, lineNumber_});
        if (startsWithNoCase(begin, end, "VERSION:"))
            card.version = QByteArray(begin + 8, end - begin - 8).trimmed();
    }
    holding_ = false;
    const char* base = text_.data();

    // 2.1 folds at white space and keeps it; 3.0 and 4.0 drop the one
    // character that marks the fold.
    const bool keepFoldSpace = card.version == "2.1";
    QByteArray logical;
    qint64 logicalLine = 0;
    int badLines = 0;
    bool base64 = false;  // the logical line is a base64 value
    for (const Raw& line : lines) {
        const struct {
            const char* begin;
            const char* end;
            qint64 number;
        } raw{base + line.begin, base + line.end, line.number};
        const qsizetype length = raw.end - raw.begin;
        if (logicalLine != 0 && base64 && keepFoldSpace && isBase64Text(raw.begin, raw.end)) {
            logical.append(raw.begin, length);
            continue;
        }
        if (logicalLine != 0 && softLineBreak(logical)) {
            logical.chop(1);
            logical.append(raw.begin, length);
            continue;
        }
        if (logicalLine != 0 && length > 0 && (*raw.begin == ' ' || *raw.begin == '\t')) {
            if (keepFoldSpace)
                logical.append(raw.begin, length);
            else
                logical.append(raw.begin + 1, length - 1);
            continue;
        }
        if (logicalLine != 0)
            addProperty(card, logical, logicalLine, badLines);
        logical.resize(0);  // keeps its buffer for the next line
        logical.append(raw.begin, length);
        logicalLine = raw.number;
        base64 = isBase64Property(logical);
    }
    if (logicalLine != 0)
        addProperty(card, logical, logicalLine, badLines);
    card.badLines = badLines;
    return true;
}

QString vcardText(const QString& raw)
{
    if (raw.contains(QLatin1Char('\r'))) {
        // A line break decoded from quoted-printable (=0D=0A) is a line feed,
        // as \n is.
        QString lf = raw;
        lf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        lf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return vcardText(lf);
    }
    if (!raw.contains(QLatin1Char('\\')))
        return raw;
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar next = raw[i + 1];
        if (next == QLatin1Char('n') || next == QLatin1Char('N')) {
            out += QLatin1Char('\n');
            ++i;
        } else if (next == QLatin1Char('\\') || next == QLatin1Char(',') || next == QLatin1Char(';')
                   || next == QLatin1Char(':')) {
            out += next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QStringList vcardComponents(const QString& raw)
{
    QStringList parts;
    parts.reserve(7);
    qsizetype start = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('\\'))
            ++i;  // an escaped character never splits
        else if (c == QLatin1Char(';')) {
            parts << vcardText(raw.mid(start, i - start));
            start = i + 1;
        }
    }
    parts << vcardText(raw.mid(start));
    return parts;
}

QString vcardEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case ',': out += QLatin1String("\\,"); break;
        case ';': out += QLatin1String("\\;"); break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\\n");
            break;
        case '\n': out += QLatin1String("\\n"); break;
        default: out += c;
        }
    }
    return out;
}

void VCardWriter::begin()
{
    out_ += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
}

void VCardWriter::end()
{
    out_ += "END:VCARD\r\n";
}

void VCardWriter::text(const QByteArray& nameAndParams, const QString& value)
{
    QByteArray content(nameAndParams);
    content += ':';
    content += vcardEscaped(value).toUtf8();
    line(content);
}

void VCardWriter::components(const QByteArray& nameAndParams, const QStringList& parts)
{
    QByteArray content(nameAndParams);
    content += ':';
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            content += ';';
        content += vcardEscaped(parts[i]).toUtf8();
    }
    line(content);
}

void VCardWriter::line(const QByteArray& content)
{
    // At most 75 octets a line, never inside a UTF-8 sequence; each
    // continuation starts with one space.
    constexpr qsizetype kMax = 75;
    qsizetype start = 0;
    qsizetype room = kMax;
    while (content.size() - start > room) {
        qsizetype cut = start + room;
        while (cut > start && (static_cast<unsigned char>(content[cut]) & 0xC0) == 0x80)
            --cut;
        if (cut == start)  // no UTF-8 at all: cut where the line is full
            cut = start + room;
        out_.append(content.constData() + start, cut - start);
        out_ += "\r\n ";
        start = cut;
        room = kMax - 1;
    }
    out_.append(content.constData() + start, content.size() - start);
    out_ += "\r\n";
}

}  // namespace qel
