/*
 * Keeps one table of contact formats and finds rows in it by enum value, name or file extension.
 * formatOfText instead judges the content, for callers that have no name to go by. The order of
 * the rows matters: the first is the fallback of contactFormat(), and formatNames() lists them as
 * they stand.
 */
#include "core/contacts/contactformat.h"

#include "core/contacts/contactimport.h"
#include "core/contacts/csvmapping.h"
#include "core/contacts/vcardmapping.h"

#include <QFileInfo>

namespace qel {

const std::vector<ContactFormatInfo>& contactFormats()
{
    // The null is vCard's begin: cards need no file header, so a caller must test the pointer
    // before calling it.
    static const std::vector<ContactFormatInfo> formats = {
        {ContactFormat::VCard,
         "vcard",
         {QStringLiteral("vcf"), QStringLiteral("vcard")},
         readVCardContacts,
         nullptr,
         appendCard},
        {ContactFormat::Csv, "csv", {QStringLiteral("csv")}, readCsvContacts, appendCsvHeader, appendCsvEntry},
    };
    return formats;
}

const ContactFormatInfo& contactFormat(ContactFormat format)
{
    for (const ContactFormatInfo& f : contactFormats())
        if (f.format == format)
            return f;
    return contactFormats().front();
}

std::optional<ContactFormat> formatNamed(const QString& name)
{
    for (const ContactFormatInfo& f : contactFormats())
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f.format;
    return std::nullopt;
}

std::optional<ContactFormat> formatOfFileName(const QString& path)
{
    // Only what follows the last dot counts: "book.old.VCF" gives "vcf", and a name without a dot
    // gives an empty suffix that no row lists.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const ContactFormatInfo& f : contactFormats())
        if (f.extensions.contains(suffix))
            return f.format;
    return std::nullopt;
}

ContactFormat formatOfText(const QByteArray& utf8)
{
    // A UTF-8 byte order mark takes three bytes and would otherwise hide the BEGIN.
    qsizetype pos = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < utf8.size() && (utf8[pos] == ' ' || utf8[pos] == '\t' || utf8[pos] == '\r' || utf8[pos] == '\n'))
        ++pos;
    constexpr char kBegin[] = "BEGIN:VCARD";
    const qsizetype n = qsizetype(sizeof kBegin) - 1;
    // The length is tested first so that the comparison stays inside the data. Only the 11
    // characters are compared, not the rest of the line.
    if (utf8.size() - pos >= n && qstrnicmp(utf8.constData() + pos, kBegin, uint(n)) == 0)
        return ContactFormat::VCard;
    return ContactFormat::Csv;
}

QString formatNames(const char* conjunction)
{
    QStringList names;
    for (const ContactFormatInfo& f : contactFormats())
        names << QLatin1String(f.name);
    // The last name is taken off for the conjunction; takeLast needs a list that is not empty,
    // which the table ensures.
    const QString last = names.takeLast();
    return names.join(QLatin1String(", ")) + QLatin1Char(' ') + QLatin1String(conjunction) + QLatin1Char(' ') + last;
}

}  // namespace qel
