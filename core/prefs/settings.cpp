#include "core/prefs/settings.h"

#include "engine/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace qel {

const std::array<const char*, kSettingCount>& settingNames()
{
    static const std::array<const char*, kSettingCount> names = {
        "FArea", "FComm", "FFile", "FHang", "FInit", "FLine", "FStart", "FPerson", "FBaud", "FProgram", "FPat"};
    return names;
}

const std::array<const char*, kSettingCount>& settingCaptions()
{
    static const std::array<const char*, kSettingCount> captions = {"Your Area Code",
                                                                    "ComPort",
                                                                    "Default File",
                                                                    "Modem Hangup String",
                                                                    "Modem Initialization String",
                                                                    "For Outside Line Dial",
                                                                    "Start mode",
                                                                    "Personalized for",
                                                                    "Baud",
                                                                    "Program Name",
                                                                    "Program Path"};
    return captions;
}

Settings firstRunSettings(const QString& person)
{
    Settings s;
    s[FArea] = QStringLiteral("716");
    s[FComm] = QStringLiteral("N");
    s[FHang] = QStringLiteral("ATH++");
    s[FInit] = QStringLiteral("ATDT");
    s[FStart] = QStringLiteral("1");
    s[FPerson] = person;
    s[FBaud] = QStringLiteral("9600");
    s[FProgram] = kNoProgramName;
    return s;
}

namespace {

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Steps over the comma or line end that closes a field.
qsizetype skipDelimiter(const QString& text, qsizetype pos)
{
    if (pos >= text.size())
        return pos;
    if (text.at(pos) == QLatin1Char('\r') && pos + 1 < text.size() && text.at(pos + 1) == QLatin1Char('\n'))
        return pos + 2;
    return pos + 1;
}

qsizetype nextDelimiter(const QString& text, qsizetype pos)
{
    while (pos < text.size() && text.at(pos) != QLatin1Char(',') && !isLineEnd(text.at(pos)))
        ++pos;
    return pos;
}

}  // namespace

std::optional<Settings> parsePreferences(const QString& text)
{
    Settings settings;
    qsizetype pos = 0;
    for (int field = 0; field < kSettingCount; ++field) {
        while (pos < text.size() && text.at(pos) == QLatin1Char(' '))
            ++pos;
        if (pos >= text.size())
            return std::nullopt;
        if (text.at(pos) == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), pos + 1);
            const qsizetype end = close < 0 ? text.size() : close;
            settings[field] = text.mid(pos + 1, end - pos - 1);
            pos = close < 0 ? text.size() : nextDelimiter(text, close + 1);
        } else {
            const qsizetype end = nextDelimiter(text, pos);
            settings[field] = text.mid(pos, end - pos);
            pos = end;
        }
        pos = skipDelimiter(text, pos);
    }
    return settings;
}

QString formatPreferences(const Settings& settings)
{
    QStringList quoted;
    for (const QString& value : settings)
        quoted << QLatin1Char('"') + value + QLatin1Char('"');
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

std::optional<QString> preferencesTooLarge(const QString& programDir)
{
    const QFileInfo info(QDir(programDir).filePath(kPrefsFileName));
    if (!info.isFile() || info.size() <= kMaxPrefsFileBytes)
        return std::nullopt;
    return QStringLiteral("%1 is %2 bytes long, far more than a preferences file holds (at most %3 bytes are read); "
                          "it is left as it is, and QelAddress starts with the settings of a first run.")
        .arg(info.filePath())
        .arg(info.size())
        .arg(kMaxPrefsFileBytes);
}

std::optional<Settings> loadPreferences(const QString& programDir)
{
    QFile file(QDir(programDir).filePath(kPrefsFileName));
    // Reading a FIFO would wait for a writer: only a regular file is read,
    // and only one of a size this program could have written.
    if (!QFileInfo(file.fileName()).isFile() || preferencesTooLarge(programDir) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parsePreferences(fromCp1252(file.read(kMaxPrefsFileBytes)));
}

namespace {

// The first character of the text that the code page has not got, as the
// user may find it: its code, and the character itself where it can be seen.
// Looked for as the shortest beginning of the text that fails, since the
// converter judges some characters by their neighbours.
std::optional<QString> characterOutsideCodePage(const QString& text)
{
    if (toCp1252(text))
        return std::nullopt;
    qsizetype good = 0;  // a beginning that converts
    qsizetype bad = text.size();  // one that does not
    while (bad - good > 1) {
        const qsizetype middle = good + (bad - good) / 2;
        (toCp1252(text.left(middle)) ? good : bad) = middle;
    }
    qsizetype at = bad - 1;
    if (at > 0 && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate())
        --at;
    const char32_t c = text.at(at).isHighSurrogate() && at + 1 < text.size()
        ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
        : text.at(at).unicode();
    const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    // Marks and invisible characters would show as nothing, or on the text
    // beside them.
    const bool visible = QChar::isPrint(c) && !QChar::isMark(c) && !QChar::isSpace(c);
    return visible ? QStringLiteral("%1 (%2)").arg(QString::fromUcs4(&c, 1), code) : code;
}

// Makes the folder and the folders it is in, saying which one could not be
// made and why.
std::optional<QString> makeFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || info.isDir())
        return std::nullopt;
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath())
        if (std::optional<QString> failure = makeFolder(parent))
            return failure;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 || errno == EEXIST)
        return std::nullopt;
    return QStringLiteral("The folder %1 could not be created: %2")
        .arg(QDir::cleanPath(info.absoluteFilePath()), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

std::optional<QString> unstorableValue(const Settings& settings)
{
    // The format cannot carry a quote inside a value, nor a character the
    // code page lacks: refuse rather than write what would not read back.
    // The message names the field by the caption the user sees.
    for (int i = 0; i < kSettingCount; ++i) {
        const QString caption = QLatin1String(settingCaptions()[i]);
        if (settings[i].contains(QLatin1Char('"')))
            return QStringLiteral("\"%1\" cannot hold a double quote (\").").arg(caption);
        if (!toCp1252(settings[i])) {
            const std::optional<QString> character = characterOutsideCodePage(settings[i]);
            return QStringLiteral("\"%1\" holds a character that the preferences file cannot store%2.")
                .arg(caption, character ? QStringLiteral(": ") + *character : QString());
        }
    }
    return std::nullopt;
}

std::optional<QString> savePreferences(const QString& programDir, const Settings& settings)
{
    if (std::optional<QString> problem = unstorableValue(settings))
        return problem;
    const std::optional<QByteArray> bytes = toCp1252(formatPreferences(settings));
    if (!bytes)  // each value passed; the line as a whole must too
        return QStringLiteral("The preferences hold a character that the preferences file cannot store.");
    // The folder of an installed program is the user's own and may not be
    // there yet.
    if (std::optional<QString> failure = makeFolder(programDir))
        return failure;
    QSaveFile file(QDir(programDir).filePath(kPrefsFileName));
    // The explicit flush matters: on a full disk commit() alone can report
    // success after a failed final write and leave an empty file behind.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.flush() || !file.commit())
        return QStringLiteral("%1 could not be written: %2").arg(file.fileName(), file.errorString());
    return std::nullopt;
}

}  // namespace qel
