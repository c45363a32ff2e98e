#include "core/prefs/settings.h"

#include "engine/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
int skipDelimiter(const QString& text, int pos)
{
    if (pos >= text.size())
        return pos;
    if (text.at(pos) == QLatin1Char('\r') && pos + 1 < text.size() && text.at(pos + 1) == QLatin1Char('\n'))
        return pos + 2;
    return pos + 1;
}

int nextDelimiter(const QString& text, int pos)
{
    while (pos < text.size() && text.at(pos) != QLatin1Char(',') && !isLineEnd(text.at(pos)))
        ++pos;
    return pos;
}

}  // namespace

std::optional<Settings> parsePreferences(const QString& text)
{
    Settings settings;
    int pos = 0;
    for (int field = 0; field < kSettingCount; ++field) {
        while (pos < text.size() && text.at(pos) == QLatin1Char(' '))
            ++pos;
        if (pos >= text.size())
            return std::nullopt;
        if (text.at(pos) == QLatin1Char('"')) {
            const int close = text.indexOf(QLatin1Char('"'), pos + 1);
            const int end = close < 0 ? text.size() : close;
            settings[field] = text.mid(pos + 1, end - pos - 1);
            pos = close < 0 ? text.size() : nextDelimiter(text, close + 1);
        } else {
            const int end = nextDelimiter(text, pos);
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

std::optional<Settings> loadPreferences(const QString& programDir)
{
    QFile file(QDir(programDir).filePath(kPrefsFileName));
    // Reading a FIFO would wait for a writer: only a regular file is read.
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parsePreferences(fromCp1252(file.readAll()));
}

std::optional<QString> unstorableValue(const Settings& settings)
{
    // The format cannot carry a quote inside a value, nor a character the
    // code page lacks: refuse rather than write what would not read back.
    // The message names the field by the caption the user sees.
    for (int i = 0; i < kSettingCount; ++i) {
        const QString caption = QLatin1String(settingCaptions()[i]);
        if (settings[i].contains(QLatin1Char('"')))
            return QStringLiteral("\"%1\" cannot hold a double quote (\").").arg(caption);
        if (!toCp1252(settings[i]))
            return QStringLiteral("\"%1\" holds a character that the preferences file cannot store.").arg(caption);
    }
    return std::nullopt;
}

std::optional<QString> savePreferences(const QString& programDir, const Settings& settings)
{
    if (std::optional<QString> problem = unstorableValue(settings))
        return problem;
    const std::optional<QByteArray> bytes = toCp1252(formatPreferences(settings));
    QSaveFile file(QDir(programDir).filePath(kPrefsFileName));
    // The explicit flush matters: on a full disk commit() alone can report
    // success after a failed final write and leave an empty file behind.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.flush() || !file.commit())
        return QStringLiteral("%1 could not be written: %2").arg(file.fileName(), file.errorString());
    return std::nullopt;
}

}  // namespace qel
