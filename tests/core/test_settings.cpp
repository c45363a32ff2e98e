// The preferences file: its exact bytes, the reading rules, the program folder.
#include "core/prefs/settings.h"
#include "support/files.h"
#include "support/tinydisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qel;
using test::writeFile;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

Settings values(std::initializer_list<const char*> texts)
{
    Settings s;
    int i = 0;
    for (const char* t : texts)
        s[i++] = QString::fromLatin1(t);
    return s;
}

const QByteArray kFirstRunLine =
    "\"716\",\"N\",\"\",\"ATH++\",\"ATDT\",\"\",\"1\",\"\",\"9600\",\"[Set Default in Preferences]\",\"\"\r\n";

TEST(PreferencesFile, FirstRunValuesAreWrittenByteForByte)
{
    QTemporaryDir dir;
    const QString current = QDir::currentPath();
    ASSERT_EQ(savePreferences(dir.path(), firstRunSettings(QString())), std::nullopt);
    EXPECT_EQ(readBytes(dir.filePath("qel20.pre")), kFirstRunLine);
    // The file is found by its full path; the current folder is the program's
    // to choose (it makes the program folder current as it starts).
    ASSERT_TRUE(loadPreferences(dir.path()));
    EXPECT_EQ(QDir::currentPath(), current);

    ASSERT_EQ(savePreferences(dir.path(), firstRunSettings("Margaret Ashworth")), std::nullopt);
    EXPECT_EQ(readBytes(dir.filePath("qel20.pre")),
              QByteArray(kFirstRunLine).replace("\"1\",\"\",\"9600\"", "\"1\",\"Margaret Ashworth\",\"9600\""));
}

TEST(PreferencesFile, ReadingRules)
{
    const Settings all = values(
        {"716", "2", "/home/a/b,c.qel", "ATH++", "ATDT", "9,", "2", "Ann Oak", "9600", "Editor", "/usr/bin/gedit"});
    const struct {
        const char* name;
        QByteArray text;
        std::optional<Settings> expected;
    } cases[] = {
        {"one line",
         "\"716\",\"2\",\"/home/a/b,c.qel\",\"ATH++\",\"ATDT\",\"9,\",\"2\",\"Ann Oak\",\"9600\","
         "\"Editor\",\"/usr/bin/gedit\"\r\n",
         all},
        {"a value a line",
         "\"716\"\r\n\"2\"\r\n\"/home/a/b,c.qel\"\r\n\"ATH++\"\r\n\"ATDT\"\r\n\"9,\"\r\n\"2\"\r\n"
         "\"Ann Oak\"\r\n\"9600\"\r\n\"Editor\"\r\n\"/usr/bin/gedit\"\r\n",
         all},
        {"unquoted and spaced",
         "  716,2,\"/home/a/b,c.qel\",ATH++ ,ATDT,\"9,\"  ,2,\"Ann Oak\",9600,Editor,"
         "/usr/bin/gedit",
         values({"716", "2", "/home/a/b,c.qel", "ATH++ ", "ATDT", "9,", "2", "Ann Oak", "9600", "Editor",
                 "/usr/bin/gedit"})},
        {"empty fields", "\"\",,\"\",,,,,,,,\r\n", Settings{}},
        {"more fields and lines", "a,b,c,d,e,f,g,h,i,j,k,l,m\r\nmore\r\n",
         values({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"})},
        {"text after the closing quote", "\"a\"x,b,c,d,e,f,g,h,i,j,k",
         values({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"})},
        {"ten fields", "a,b,c,d,e,f,g,h,i,j\r\n", std::nullopt},
        {"an empty file", "", std::nullopt},
        {"ends after a comma", "a,b,c,d,e,f,g,h,i,j,", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsePreferences(QString::fromLatin1(c.text)), c.expected) << c.name;
}

TEST(PreferencesFile, LoadAndSaveRoundTripInCodePage1252)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("qel20.pre");
    EXPECT_EQ(loadPreferences(dir.path()), std::nullopt);  // no file: a first run

    // Hand-edited: values on several lines, unquoted; é and € in code page 1252.
    writeFile(
        file,
        "716\r\n\"N\"\r\n\"\",ATH++,ATDT,\"9,\",1,\"Ren\xe9 \x80uro\",9600,\"[Set Default in Preferences]\",\"\"");
    const std::optional<Settings> loaded = loadPreferences(dir.path());
    ASSERT_TRUE(loaded);
    EXPECT_EQ((*loaded)[FPerson], QString::fromUtf8("René €uro"));
    EXPECT_EQ((*loaded)[FLine], "9,");
    ASSERT_EQ(savePreferences(dir.path(), *loaded), std::nullopt);
    EXPECT_EQ(readBytes(file),
              QByteArray("\"716\",\"N\",\"\",\"ATH++\",\"ATDT\",\"9,\",\"1\",\"Ren\xe9 \x80uro\",\"9600\","
                         "\"[Set Default in Preferences]\",\"\"\r\n"));
    // Saved again unchanged: the same bytes.
    const QByteArray once = readBytes(file);
    ASSERT_EQ(savePreferences(dir.path(), *loadPreferences(dir.path())), std::nullopt);
    EXPECT_EQ(readBytes(file), once);
}

TEST(PreferencesFile, ValuesTheFileCannotHoldAreRefusedAndTheFileKept)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("qel20.pre");
    writeFile(file, kFirstRunLine);
    Settings s = firstRunSettings("Ann");
    s[FProgram] = "My \"best\" editor";
    EXPECT_EQ(savePreferences(dir.path(), s), QString("\"Program Name\" cannot hold a double quote (\")."));
    // The first character the file cannot hold is named.
    s[FProgram] = QString::fromUtf8("Editor ✓ for Łukasz");
    EXPECT_EQ(savePreferences(dir.path(), s),
              QString::fromUtf8("\"Program Name\" holds a character that the preferences file cannot store: ✓ "
                                "(U+2713)."));
    EXPECT_EQ(savePreferences(dir.path(), firstRunSettings(QString::fromUtf8("Łukasz Nowak"))),
              QString::fromUtf8("\"Personalized for\" holds a character that the preferences file cannot store: Ł "
                                "(U+0141)."));
    // Beyond the 16 bits of one UTF-16 unit.
    EXPECT_EQ(savePreferences(dir.path(), firstRunSettings(QString::fromUtf8("Ann 😀"))),
              QString::fromUtf8("\"Personalized for\" holds a character that the preferences file cannot store: 😀 "
                                "(U+1F600)."));
    EXPECT_EQ(readBytes(file), kFirstRunLine);

    // A folder that cannot be made: it is named, with the reason.
    writeFile(dir.filePath("plain"), "not a folder");
    const QString under = dir.filePath("plain/qeladdress");
    EXPECT_EQ(savePreferences(under, firstRunSettings("Ann")),
              QString("The folder " + under + " could not be created: Not a directory"));
    // A missing one is made, as the installed program's own folder may be.
    const QString missing = dir.filePath("data/qeladdress");
    EXPECT_EQ(savePreferences(missing, firstRunSettings("Ann")), std::nullopt);
    EXPECT_EQ(
        readBytes(missing + "/qel20.pre"),
        "\"716\",\"N\",\"\",\"ATH++\",\"ATDT\",\"\",\"1\",\"Ann\",\"9600\",\"[Set Default in Preferences]\",\"\"\r\n");
}

// A file far larger than any the program writes is neither read (a sparse
// file: the test costs no disk) nor taken for a first run; a valid file up
// to the limit is read.
TEST(PreferencesFile, AFileFarTooLargeIsToldAndNeitherReadNorReplaced)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("qel20.pre");
    for (const qint64 size : {qint64(kMaxPrefsFileBytes) + 1, qint64(3) << 30}) {
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(f.resize(size));
        }
        EXPECT_EQ(loadPreferences(dir.path()), std::nullopt);
        EXPECT_EQ(preferencesTooLarge(dir.path()),
                  QStringLiteral("%1 is %2 bytes long, far more than a preferences file holds (at most 1048576 bytes "
                                 "are read); it is left as it is, and QelAddress starts with the settings of a first "
                                 "run.")
                      .arg(file)
                      .arg(size));
        EXPECT_EQ(QFileInfo(file).size(), size);
    }
    // The one-line form padded with spaces after its end up to the limit.
    writeFile(file, kFirstRunLine + QByteArray(kMaxPrefsFileBytes - kFirstRunLine.size(), ' '));
    EXPECT_EQ(preferencesTooLarge(dir.path()), std::nullopt);
    EXPECT_EQ(loadPreferences(dir.path()), firstRunSettings(QString()));
}

// The code page converter drops these characters without a word; a value
// holding one would be saved and read back shorter.
TEST(PreferencesFile, InvisibleCharactersTheCodePageDropsAreRefused)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("qel20.pre");
    writeFile(file, kFirstRunLine);
    const char16_t dropped[] = {0x200B, 0x200D, 0xFEFF, 0x2060, 0x2061, 0x2062, 0x2063, 0x2064, 0x034F, 0x180E};
    for (const char16_t c : dropped) {
        Settings s = firstRunSettings("Ann");
        s[FHang] = QStringLiteral("ATH") + QChar(c) + QStringLiteral("++");
        EXPECT_EQ(savePreferences(dir.path(), s),
                  QString("\"Modem Hangup String\" holds a character that the preferences file cannot store: U+%1.")
                      .arg(QString::number(c, 16).toUpper().rightJustified(4, '0')))
            << "U+" << QString::number(c, 16).toUpper().toStdString();
    }
    EXPECT_EQ(readBytes(file), kFirstRunLine);
}

TEST(PreferencesFile, AFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("tiny");
    ASSERT_TRUE(QDir(dir.path()).mkdir("tiny"));
    const QString file = folder + "/qel20.pre";
    const test::TinyDiskRun run = test::runOnTinyDisk(folder, "16k", [&](int fd) {
        writeFile(file, kFirstRunLine);
        // Fill what is left of the disk.
        QFile filler(folder + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        const std::optional<QString> failure = savePreferences(folder, firstRunSettings("Margaret Ashworth"));
        test::report(fd, failure.value_or("saved") + "|" + QString::fromLatin1(readBytes(file)));
        return 0;
    });
    if (!run.isolated)
        GTEST_SKIP() << "no private mount namespace available for a small file system";
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(QString::fromUtf8(run.report),
              file + " could not be written: No space left on device|" + QString::fromLatin1(kFirstRunLine));
}

}  // namespace
