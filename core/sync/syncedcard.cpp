#include "core/sync/syncedcard.h"

#include "core/contacts/contactfields.h"
#include "core/contacts/entrybuilder.h"
#include "core/contacts/phonenumbers.h"
#include "core/contacts/vcardmapping.h"
#include "core/contacts/vcardsyntax.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

#include <vector>

namespace qel {

namespace {

const Field kNameFields[] = {Field::FirstName, Field::LastName};
const Field kAddressFields[] = {Field::Address, Field::City, Field::State, Field::Zip};

// One property of the card as written: its physical lines, with their line
// ends, and what they say.
struct Chunk {
    QByteArray raw;
    QByteArray name;  // upper case, without its group; empty for a line that is no property
    VCardProperty property;
    bool parsed = false;
};

struct SplitCard {
    QByteArray head;  // up to and with BEGIN:VCARD
    std::vector<Chunk> chunks;
    QByteArray tail;  // END:VCARD and what follows it
    QByteArray version;
    QByteArray lineEnd = "\r\n";
};

QByteArray trimmedLine(const QByteArray& line)
{
    QByteArray l = line;
    while (l.endsWith('\n') || l.endsWith('\r'))
        l.chop(1);
    return l.trimmed();
}

QByteArray propertyName(const QByteArray& raw)
{
    qsizetype end = 0;
    while (end < raw.size() && raw[end] != ';' && raw[end] != ':' && raw[end] != '\r' && raw[end] != '\n')
        ++end;
    QByteArray name = raw.left(end).trimmed().toUpper();
    const qsizetype dot = name.lastIndexOf('.');
    return dot >= 0 ? name.mid(dot + 1) : name;
}

// The property a chunk holds, read by the program's own reader.
void parse(Chunk& c, const QByteArray& version)
{
    QByteArray one = "BEGIN:VCARD\r\nVERSION:" + (version.isEmpty() ? QByteArray("3.0") : version) + "\r\n" + c.raw;
    if (!one.endsWith('\n'))
        one += "\r\n";
    one += "END:VCARD\r\n";
    VCardReader reader(one);
    VCard card;
    if (!reader.next(card))
        return;
    for (VCardProperty& p : card.properties) {
        if (p.name == "VERSION")
            continue;
        c.property = std::move(p);
        c.parsed = true;
        return;
    }
}

// Lines, folds, a byte-order mark, line ends of old Macintosh files and the
// card of a 2.1 AGENT as the reader takes them, so that each chunk is one
// property the reader reads.
SplitCard split(const QByteArray& file)
{
    SplitCard s;
    const char end = !file.contains('\n') && file.contains('\r') ? '\r' : '\n';
    std::vector<QByteArray> lines;
    for (qsizetype pos = 0; pos < file.size();) {
        qsizetype nl = file.indexOf(end, pos);
        nl = nl < 0 ? file.size() : nl + 1;
        lines.push_back(file.mid(pos, nl - pos));
        pos = nl;
    }
    const auto is = [](QByteArray line, bool first, const char* what) {
        if (first && line.startsWith("\xEF\xBB\xBF"))
            line = line.mid(3);
        return trimmedLine(line).toUpper() == what;
    };
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        s.head += lines[i];
        if (is(lines[i], i == 0, "BEGIN:VCARD")) {
            s.lineEnd = end == '\r' ? "\r" : lines[i].endsWith("\r\n") ? "\r\n" : "\n";
            ++i;
            break;
        }
    }
    int nested = 0;
    bool afterAgent = false;
    for (; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (nested > 0) {
            nested += is(line, false, "BEGIN:VCARD") ? 1 : is(line, false, "END:VCARD") ? -1 : 0;
            s.chunks.back().raw += line;
            continue;
        }
        if (is(line, false, "END:VCARD"))
            break;
        if (is(line, false, "BEGIN:VCARD")) {
            if (!afterAgent || s.chunks.empty())
                break;  // a card that never ended: the reader ends it here
            ++nested;
            s.chunks.back().raw += line;
            continue;
        }
        afterAgent = is(line, false, "AGENT:");
        const bool folded = !s.chunks.empty() && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t');
        bool soft = false;
        if (!s.chunks.empty()) {
            const QByteArray before = trimmedLine(s.chunks.back().raw);
            soft = before.endsWith('=') && before.left(before.indexOf(':')).toUpper().contains("QUOTED-PRINTABLE");
        }
        if (folded || soft) {
            s.chunks.back().raw += line;
            continue;
        }
        Chunk c;
        c.raw = line;
        c.name = propertyName(line);
        if (c.name == "VERSION")
            s.version = trimmedLine(line).mid(trimmedLine(line).indexOf(':') + 1).trimmed();
        s.chunks.push_back(std::move(c));
    }
    for (; i < lines.size(); ++i)
        s.tail += lines[i];
    for (Chunk& c : s.chunks)
        if (!c.name.isEmpty() && c.name != "VERSION" && c.name != "AGENT")
            parse(c, s.version);
    return s;
}

// How the card's lines are written: its line ends, and folded at 75 octets
// but in 2.1, whose readers keep the space of a fold.
struct LineStyle {
    QByteArray end;
    bool fold;
};

// A property line as the writer writes it, in the card's style.
QByteArray propertyLine(const QByteArray& nameAndParams, const QStringList& parts, bool structured,
                        const LineStyle& style)
{
    QByteArray out;
    if (style.fold) {
        VCardWriter w(out);
        if (structured)
            w.components(nameAndParams, parts);
        else
            w.text(nameAndParams, parts.value(0));
    } else {
        out = nameAndParams + ':';
        const QStringList values = structured ? parts : QStringList{parts.value(0)};
        for (qsizetype i = 0; i < values.size(); ++i)
            out += (i > 0 ? ";" : "") + vcardEscaped(values[i]).toUtf8();
        out += "\r\n";
    }
    if (style.end != "\r\n")
        out.replace("\r\n", style.end);
    return out;
}

// The part of a property line before its value, as written, for the value
// the sync writes in its place: UTF-8 text, so without the encoding and
// character set the old value was written in.
QByteArray headerOf(const Chunk& c)
{
    QByteArray flat = c.raw;
    flat.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
    QByteArray header;
    bool quoted = false;
    for (qsizetype i = 0; i < flat.size(); ++i) {
        if (flat[i] == '"')
            quoted = !quoted;
        else if (flat[i] == ':' && !quoted) {
            header = flat.left(i).trimmed();
            break;
        }
    }
    if (header.isEmpty())
        return c.name;
    QByteArrayList kept;
    qsizetype start = 0;
    quoted = false;
    for (qsizetype i = 0; i <= header.size(); ++i) {
        if (i < header.size() && header[i] == '"')
            quoted = !quoted;
        if (i < header.size() && (header[i] != ';' || quoted))
            continue;
        const QByteArray part = header.mid(start, i - start);
        start = i + 1;
        const QByteArray name = part.left(part.indexOf('=')).trimmed().toUpper();
        static const char* const dropped[] = {
            "ENCODING", "CHARSET", "X-QEL-LINEBREAK", "QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"};
        bool drop = false;
        for (const char* d : dropped)
            drop = drop || (!kept.isEmpty() && name == d);
        if (!drop)
            kept << part;
    }
    // Bytes that are no UTF-8 stay out of what the sync writes.
    return QString::fromUtf8(kept.join(';')).toUtf8();
}

QString telText(const VCardProperty& p)
{
    const QString text = vcardText(p.value);
    return text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ? text.mid(4) : text;
}

bool preferred(const VCardProperty& p)
{
    return p.hasType("pref") || p.paramValues("PREF").contains(QLatin1String("1"));
}

// The TEL chunks that fill numbers 1 and 2, as the mapping fills them: of
// the numbers that split (a fax is none to dial), the preferred one, then
// cell or pager, home, work and any other, in file order within each; a
// grouped number's label says its kind as its types do.
std::vector<std::size_t> numberChunks(const SplitCard& s)
{
    QHash<QByteArray, QString> labels;
    for (const Chunk& c : s.chunks)
        if (c.parsed && c.name == "X-ABLABEL" && !c.property.group.isEmpty())
            labels.insert(c.property.group, vcardText(c.property.value));
    std::vector<std::pair<int, std::size_t>> ranked;
    for (std::size_t i = 0; i < s.chunks.size(); ++i) {
        const Chunk& c = s.chunks[i];
        if (!c.parsed || c.name != "TEL")
            continue;
        const VCardProperty& p = c.property;
        const QString label = p.group.isEmpty() ? QString() : labels.value(p.group);
        const auto says = [&label](const char* word) {
            return label.contains(QLatin1String(word), Qt::CaseInsensitive);
        };
        if (p.hasType("fax") || says("fax"))
            continue;
        const QString text = telText(p);
        if (!text.trimmed().isEmpty() && !splitNumber(text))
            continue;
        const bool mobile =
            p.hasType("cell") || p.hasType("iphone") || says("mobile") || p.hasType("pager") || says("pager");
        ranked.emplace_back(
            numberRank(preferred(p), p.hasType("home") || says("home"), p.hasType("work") || says("work"), mobile), i);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> taken;
    for (std::size_t k = 0; k < ranked.size() && k < 2; ++k)
        taken.push_back(ranked[k].second);
    return taken;
}

const char* telHeader(const QString& code)
{
    const int type = phoneTypeIndex(code);
    return type == kHomePhone ? "TEL;TYPE=home"
        : type == kWorkPhone  ? "TEL;TYPE=work"
        : type == kPagerPhone ? "TEL;TYPE=cell"
                              : "TEL";
}

// The code a TEL's types map to, as the mapping reads them.
QString codeOf(const VCardProperty& p)
{
    const bool mobile = p.hasType("cell") || p.hasType("pager");
    if (mobile)
        return phoneTypeCode(kPagerPhone);
    if (p.hasType("home"))
        return phoneTypeCode(kHomePhone);
    if (p.hasType("work"))
        return phoneTypeCode(kWorkPhone);
    return kNoPhoneType;
}

int firstChunk(const SplitCard& s, const char* name, const std::function<bool(const Chunk&)>& wanted = {})
{
    for (std::size_t i = 0; i < s.chunks.size(); ++i)
        if (s.chunks[i].parsed && s.chunks[i].name == name && (!wanted || wanted(s.chunks[i])))
            return static_cast<int>(i);
    return -1;
}

// Where run stands in lines as a whole, the last time at or before end
// (a line's CR of a CR LF break aside); -1 when it does not.
qsizetype lastRun(const QStringList& lines, const QStringList& run, qsizetype end)
{
    const auto same = [](QString line, const QString& want) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line == want;
    };
    for (qsizetype at = std::min(end, lines.size()) - run.size(); at >= 0; --at) {
        qsizetype i = 0;
        while (i < run.size() && same(lines[at + i], run[i]))
            ++i;
        if (i == run.size())
            return at;
    }
    return -1;
}

// The memo without the lines the mapping added to it. They stand after the
// note, last first; one the user moved is found where it is, and one the
// user changed is the user's own and stays.
QString noteOfMemo(const QString& memo, const QStringList& added)
{
    if (memo.isEmpty())
        return memo;
    QStringList lines = memo.split(QLatin1Char('\n'));
    qsizetype end = lines.size();
    for (qsizetype i = added.size() - 1; i >= 0; --i) {
        const QStringList run = added[i].split(QLatin1Char('\n'));
        qsizetype at = lastRun(lines, run, end);
        if (at < 0)
            at = lastRun(lines, run, lines.size());
        if (at < 0)
            continue;
        lines.erase(lines.begin() + at, lines.begin() + at + run.size());
        end = std::min(end, at);
    }
    return lines.join(QLatin1Char('\n'));
}

Chunk made(const QByteArray& raw, const QByteArray& name)
{
    Chunk c;
    c.raw = raw;
    c.name = name;
    return c;
}

QByteArray rev()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

}  // namespace

std::optional<CardEntry> cardEntry(const QByteArray& file)
{
    VCardReader reader(file);
    VCard card;
    if (!reader.next(card) || !card.complete || card.tooLong)
        return std::nullopt;
    Conversion c = entryOfCard(card);
    if (c.empty)
        return std::nullopt;
    CardEntry result;
    result.entry = c.entry;
    result.cuts = c.cuts;
    for (const VCardProperty& p : card.properties)
        if (p.name == "UID") {
            result.uid = vcardText(p.value).trimmed();
            break;
        }
    return result;
}

QByteArray rewriteCard(const QByteArray& file, const Entry& e, const FieldSet& fields)
{
    SplitCard s = split(file);
    const LineStyle le{s.lineEnd, s.version != "2.1"};
    std::vector<Chunk> added;  // go before END:VCARD
    auto any = [&](const Field* begin, const Field* end) {
        for (const Field* f = begin; f != end; ++f)
            if (hasField(fields, *f))
                return true;
        return false;
    };

    // A company's card has its name in ORG, which the mapping reads into
    // Last Name: a new name of the company goes there, N stays as it is.
    bool company = false;
    if (hasField(fields, Field::LastName) && e.firstName.isEmpty()) {
        VCardReader reader(file);
        VCard card;
        company = reader.next(card) && entryOfCard(card).company;
    }
    if (company) {
        const int org = firstChunk(s, "ORG");
        if (org >= 0) {
            QStringList parts = vcardComponents(s.chunks[org].property.value);
            if (parts.isEmpty())
                parts << QString();
            parts[0] = e.lastName;
            s.chunks[org].raw = propertyLine(headerOf(s.chunks[org]), parts, true, le);
        }
        const int fn = firstChunk(s, "FN");
        if (fn >= 0)
            s.chunks[fn].raw = propertyLine(headerOf(s.chunks[fn]), {e.lastName}, false, le);
        else
            added.push_back(made(propertyLine("FN", {e.lastName}, false, le), "FN"));
    } else if (any(std::begin(kNameFields), std::end(kNameFields))) {
        const int n = firstChunk(s, "N", [](const Chunk& c) {
            const QStringList parts = vcardComponents(c.property.value);
            return !parts.value(0).isEmpty() || !parts.value(1).isEmpty();
        });
        // What the book did not change stays as the card has it: prefix and
        // suffix, which have no field, and a name the book holds cut.
        QStringList parts{e.lastName, e.firstName, QString(), QString(), QString()};
        if (n >= 0) {
            const QStringList old = vcardComponents(s.chunks[n].property.value);
            if (!hasField(fields, Field::LastName))
                parts[0] = old.value(0);
            if (!hasField(fields, Field::FirstName)) {
                parts[1] = old.value(1);
                parts[2] = old.value(2);
            }
            parts[3] = old.value(3);
            parts[4] = old.value(4);
            s.chunks[n].raw = propertyLine(headerOf(s.chunks[n]), parts, true, le);
        } else {
            added.push_back(made(propertyLine("N", parts, true, le), "N"));
        }
        const QString full = QStringList{e.firstName, e.lastName}.join(QLatin1Char(' ')).trimmed();
        const int fn = firstChunk(s, "FN");
        if (fn >= 0)
            s.chunks[fn].raw = propertyLine(headerOf(s.chunks[fn]), {full}, false, le);
        else
            added.push_back(made(propertyLine("FN", {full}, false, le), "FN"));
    }

    if (any(std::begin(kAddressFields), std::end(kAddressFields))) {
        const auto filled = [](const Chunk& c) {
            const QStringList parts = vcardComponents(c.property.value);
            for (const QString& p : parts)
                if (!p.isEmpty())
                    return true;
            return false;
        };
        // The address the fields hold: the first preferred one, else the first.
        int adr = firstChunk(s, "ADR", [&filled](const Chunk& c) { return preferred(c.property) && filled(c); });
        if (adr < 0)
            adr = firstChunk(s, "ADR", filled);
        const bool blank = e.address.isEmpty() && e.city.isEmpty() && e.state.isEmpty() && e.zip.isEmpty();
        // The street field holds the street lines and the country as one
        // text: changed, it goes back whole into the street; unchanged, the
        // card keeps its parts as they were.
        QStringList parts{QString(), QString(), e.address, e.city, e.state, e.zip, QString()};
        if (adr >= 0) {
            const QStringList old = vcardComponents(s.chunks[adr].property.value);
            if (!hasField(fields, Field::Address))
                for (int i : {0, 1, 2, 6})
                    parts[i] = old.value(i);
            if (!hasField(fields, Field::City))
                parts[3] = old.value(3);
            if (!hasField(fields, Field::State))
                parts[4] = old.value(4);
            if (!hasField(fields, Field::Zip))
                parts[5] = old.value(5);
        }
        if (adr >= 0 && blank)
            s.chunks[adr].raw.clear();
        else if (adr >= 0)
            s.chunks[adr].raw = propertyLine(headerOf(s.chunks[adr]), parts, true, le);
        else if (!blank)
            added.push_back(made(propertyLine("ADR", parts, true, le), "ADR"));
    }

    const std::vector<std::size_t> taken = numberChunks(s);
    for (int number = 1; number <= 2; ++number) {
        const NumberFields& f = numberFields(number);
        if (!hasField(fields, f.area) && !hasField(fields, f.exchange) && !hasField(fields, f.line)
            && !hasField(fields, f.type))
            continue;
        const NumberParts parts{e[f.area], e[f.exchange], e[f.line]};
        const bool none = parts.area.isEmpty() && parts.exchange.isEmpty() && parts.line.isEmpty();
        const QString text = none ? QString() : numberText(parts);
        const std::size_t slot = static_cast<std::size_t>(number - 1);
        if (slot < taken.size()) {
            Chunk& c = s.chunks[taken[slot]];
            const bool lastSlot = slot + 1 == taken.size();
            if (none && lastSlot && (e[f.type] == kNoPhoneType || e[f.type].isEmpty())) {
                c.raw.clear();
                continue;
            }
            const QByteArray header = codeOf(c.property) == e[f.type] ? headerOf(c) : QByteArray(telHeader(e[f.type]));
            const bool sameNumber =
                !hasField(fields, f.area) && !hasField(fields, f.exchange) && !hasField(fields, f.line);
            c.raw = propertyLine(header, {sameNumber ? vcardText(c.property.value) : text}, false, le);
        } else if (!none) {
            // A number 2 without a number 1 keeps its place behind an empty one.
            if (number == 2 && taken.empty())
                added.push_back(made(propertyLine("TEL", {QString()}, false, le), "TEL"));
            added.push_back(made(propertyLine(telHeader(e[f.type]), {text}, false, le), "TEL"));
        }
    }

    if (hasField(fields, Field::Email)) {
        // The address the field holds: the first preferred one, else the first.
        int email = firstChunk(s, "EMAIL", [](const Chunk& c) {
            return preferred(c.property) && !vcardText(c.property.value).trimmed().isEmpty();
        });
        if (email < 0)
            email =
                firstChunk(s, "EMAIL", [](const Chunk& c) { return !vcardText(c.property.value).trimmed().isEmpty(); });
        if (email >= 0 && e.email.isEmpty())
            s.chunks[email].raw.clear();
        else if (email >= 0)
            s.chunks[email].raw = propertyLine(headerOf(s.chunks[email]), {e.email}, false, le);
        else if (!e.email.isEmpty())
            added.push_back(made(propertyLine("EMAIL", {e.email}, false, le), "EMAIL"));
    }

    // REV says when the card last changed: now.
    for (Chunk& c : s.chunks)
        if (c.name == "REV")
            c.raw.clear();
    added.push_back(made("REV:" + rev() + s.lineEnd, "REV"));

    auto assemble = [&](bool withNotes) {
        QByteArray out = s.head;
        for (const Chunk& c : s.chunks)
            if (withNotes || c.name != "NOTE")
                out += c.raw;
        for (const Chunk& c : added)
            out += c.raw;
        return out + s.tail;
    };

    if (hasField(fields, Field::Memo)) {
        // The memo is the card's notes followed by what the mapping added
        // from the card's other properties (further numbers, addresses,
        // e-mail addresses, company and title): those lines stay in their
        // properties, and only the rest is the note.
        QStringList derived;
        // The reader keeps a reference to its bytes.
        const QByteArray withoutNote = assemble(false);
        VCardReader reader(withoutNote);
        VCard card;
        if (reader.next(card))
            derived = entryOfCard(card).memoAdded;
        const QString note = noteOfMemo(e.memo, derived);
        const int first = firstChunk(s, "NOTE");
        const QByteArray header = first >= 0 ? headerOf(s.chunks[first]) : QByteArray("NOTE");
        const QByteArray line = note.isEmpty() ? QByteArray() : propertyLine(header, {note}, false, le);
        bool placed = false;
        for (Chunk& c : s.chunks) {
            if (c.name != "NOTE")
                continue;
            c.raw = placed ? QByteArray() : line;
            placed = true;
        }
        if (!placed && !line.isEmpty())
            added.insert(added.end() - 1, made(line, "NOTE"));
    }
    return assemble(true);
}

QByteArray newCard(const Entry& entry, const QString& uid)
{
    QByteArray card;
    CardNotes notes;
    appendCard(card, entry, notes);
    QByteArray head = "VERSION:3.0\r\nPRODID:-//QelAddress//QelAddress 2.0//EN\r\n";
    head += propertyLine("UID", {uid}, false, LineStyle{"\r\n", true});
    card.replace("VERSION:4.0\r\n", head);
    const qsizetype end = card.lastIndexOf("END:VCARD");
    card.insert(end, "REV:" + rev() + "\r\n");
    return card;
}

}  // namespace qel
