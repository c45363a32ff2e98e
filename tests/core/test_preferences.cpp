// The settings of the run: loaded from and saved to the program folder's
// file, and a signal whenever a value changes.
#include "core/prefs/preferences.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qel;
using test::writeFile;

namespace {

// The refused loads come before any good one, so the values compared are still the defaults a new
// Preferences holds and the count is still 0.
TEST(Preferences, LoadTakesAllElevenOrChangesNothing)
{
    QTemporaryDir dir;
    Preferences prefs(dir.path());
    int changes = 0;
    QObject::connect(&prefs, &Preferences::changed, [&] { ++changes; });
    const QString file = QDir(dir.path()).filePath("qel20.pre");

    EXPECT_FALSE(prefs.load());  // no file: a first run
    writeFile(file, "\"212\",\"2\",\"\",\"ATH0\",\"ATDP\",\"9\",\"1\",\"Ann\",\"2400\",\"Ed\"\r\n");  // ten
    EXPECT_FALSE(prefs.load());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(prefs.values(), Settings{});

    // The eleventh field, /bin/ed, is all that the refused line lacked.
    writeFile(file, "\"212\",\"2\",\"\",\"ATH0\",\"ATDP\",\"9\",\"1\",\"Ann\",\"2400\",\"Ed\",\"/bin/ed\"\r\n");
    EXPECT_TRUE(prefs.load());
    // One signal covers the whole load, however many values it changed.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(prefs.value(FArea), "212");
    EXPECT_EQ(prefs.value(FPat), "/bin/ed");
    EXPECT_FALSE(prefs.hasNoModem());
    EXPECT_TRUE(prefs.load());  // the same values again: no change
    EXPECT_EQ(changes, 1);
}

TEST(Preferences, SaveWritesTheValuesAndOnlyExactlyNIsNoModem)
{
    QTemporaryDir dir;
    Preferences prefs(dir.path());
    int changes = 0;
    QObject::connect(&prefs, &Preferences::changed, [&] { ++changes; });
    prefs.setValues(firstRunSettings("Margaret Ashworth"));
    EXPECT_TRUE(prefs.hasNoModem());
    // Each text differs from the value before it, starting from the first-run "N", so each pass
    // sends a signal.
    for (const char* comm : {"n", "", "3", "N "}) {
        prefs.setValue(FComm, comm);
        EXPECT_FALSE(prefs.hasNoModem()) << comm;
    }
    prefs.setValue(FComm, "N");
    prefs.setValue(FComm, "N");
    // One from setValues, four from the loop and one from the first "N" make 6.
    EXPECT_EQ(changes, 6);  // the same value twice is one change
    ASSERT_EQ(prefs.save(), std::nullopt);
    QFile f(QDir(dir.path()).filePath("qel20.pre"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Empty values still take a quoted field each, keeping the count at the eleven that load
    // demands.
    EXPECT_EQ(f.readAll(),
              QByteArray("\"716\",\"N\",\"\",\"ATH++\",\"ATDT\",\"\",\"1\",\"Margaret Ashworth\",\"9600\","
                         "\"[Set Default in Preferences]\",\"\"\r\n"));

    prefs.setValue(FProgram, "Say \"hi\"");
    // Values are written between quotes without escaping, so a quote inside one would end its
    // field early when read back.
    EXPECT_EQ(prefs.save(), QString("\"Program Name\" cannot hold a double quote (\")."));
}

}  // namespace
