// The eleven settings and the preferences file "qel20.pre": one line of
// double-quoted values separated by commas, ending CR LF, in code page 1252.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace qel {

enum Setting {
    FArea,
    FComm,
    FFile,
    FHang,
    FInit,
    FLine,
    FStart,
    FPerson,
    FBaud,
    FProgram,
    FPat,
    kSettingCount
};

using Settings = std::array<QString, kSettingCount>;

// Field names in file order: "FArea", "FComm", ...
const std::array<const char*, kSettingCount>& settingNames();
// The captions beside the fields in the preferences window.
const std::array<const char*, kSettingCount>& settingCaptions();

inline const QString kPrefsFileName = QStringLiteral("qel20.pre");
// The "Bring Up" program's name while none has been chosen.
inline const QString kNoProgramName = QStringLiteral("[Set Default in Preferences]");

// The values of a first run, with the owner's name.
Settings firstRunSettings(const QString& person);

// Reads eleven fields by the file's rules; nothing when the text ends first.
std::optional<Settings> parsePreferences(const QString& text);
// The one line the program writes, CR LF included.
QString formatPreferences(const Settings& settings);

// What keeps a value from being written so that it reads back the same: a
// double quote, or a character outside code page 1252. Nothing when all is well.
std::optional<QString> unstorableValue(const Settings& settings);

// The most of the file that is read: far more than the program writes.
inline constexpr qint64 kMaxPrefsFileBytes = 1 << 20;
// What to tell the user when the file is larger than that: it is neither
// read nor replaced by a first run. Nothing for any other file.
std::optional<QString> preferencesTooLarge(const QString& programDir);

// Reading and writing the file in the program folder, by its full path: the
// current folder is left as it is (the program makes the program folder
// current once, as it starts). The writer first makes the folder when it is
// missing.
std::optional<Settings> loadPreferences(const QString& programDir);
// Replaces the file whole or not at all. On failure, returns what failed.
std::optional<QString> savePreferences(const QString& programDir, const Settings& settings);

}  // namespace qel
