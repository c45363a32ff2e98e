// "Copy Single Record to Clipboard" and "Copy All Records To...", offscreen.
#include "exportfixture.h"

#include <QProgressDialog>
#include <QTimer>

#include "core/text/entrytext.h"
#include "gui/widgets/boundfields.h"
#include "gui/widgets/datacontrol.h"

#include <QImage>
#include <QMimeData>

#include <optional>

using namespace qel;
using namespace qel::test;

namespace {

class CopyTest : public ExportFixture { };

// In file order; the book view sorts them by last name: Ash, Birch, Cedar.
const std::vector<test::Row> kTrees = {
    {{"LastName", "Cedar"},
     {"FirstName", "Cy"},
     {"City", "Albany"},
     {"HPPC1", "2"},
     {"Area1", "518"},
     {"Phone1", "555"},
     {"Lata1", "0001"},
     {"Email", "cy@example.com"},
     {"Memo", "memo C"}},
    {{"LastName", "Ash"},
     {"FirstName", "Al"},
     {"Address", "1 Elm St\r\nApt 2"},
     {"City", "Buffalo"},
     {"State", "NY"},
     {"Zip", "14222"},
     {"HPPC2", "0"},
     {"Area2", "716"},
     {"Phone2", "555"},
     {"Lata2", "0002"}},
    {{"LastName", "Birch"}, {"State", "CA"}, {"Memo", "memo B"}},
};

// The memo box shows a CR LF typed by another program as one line feed.
const QString kAsh = "Ash, Al\n1 Elm St\nApt 2\nBuffalo, NY  14222\nHome Phone: (716) 555-0002\n";
const QString kBirch = "Birch, \nCA  \n";
const QString kCedar = "Cedar, Cy\nAlbany, \nWork Phone: (518) 555-0001\n";

TEST_F(CopyTest, SingleRecordIsTheShownEntryAsTyped)
{
    openEntries(kTrees);
    app.session().moveNext();  // Birch
    // Whatever was on the clipboard goes, pictures too.
    auto* before = new QMimeData;
    before->setText("old");
    before->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(before);

    ui.FldFirstName->setText("Bo");  // typed, not saved
    ui.FldCity->setText("Fresno");
    ui.FldNotes->setPlainText("never copied");
    ui.FldEmail->setText("never@example.com");
    ui.menu21->trigger();

    EXPECT_EQ(clipboardText(), "Birch, Bo\nFresno, CA  \n");
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
    // Nothing moved, nothing was saved: the edit is still pending.
    EXPECT_EQ(app.session().view()->position(), 1);
    EXPECT_EQ(ui.FldFirstName->text(), "Bo");
    EXPECT_TRUE(app.session().isChanged());
    EXPECT_EQ(shell("SELECT FirstName, City FROM \"Add\" WHERE LastName = 'Birch';"), "|\n");
}

TEST_F(CopyTest, AllRecordsToTheClipboardInViewOrder)
{
    openEntries(kTrees);
    app.session().moveLast();  // Cedar, with a pending edit
    ui.FldFirstName->setText("Cyd");
    ui.menu24->trigger();

    const QString cedar = QString(kCedar).replace("Cedar, Cy", "Cedar, Cyd");
    EXPECT_EQ(clipboardText(), kAsh + "\n\n" + kBirch + "\n\n" + cedar + "\n\n");
    EXPECT_FALSE(clipboardText().contains('\r'));
    // The first move saved the edit; the walk ends on the first entry.
    EXPECT_EQ(shell("SELECT FirstName FROM \"Add\" WHERE LastName = 'Cedar';"), "Cyd\n");
    EXPECT_EQ(app.session().view()->position(), 0);
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A long copy shows its progress with Cancel, modal to the main window; a
// cancelled copy leaves the clipboard as it was.
TEST_F(CopyTest, ALongCopyShowsItsProgressAndCanBeCancelled)
{
    openEntries(kTrees);
    ASSERT_EQ(shell("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                    "INSERT INTO \"Add\" (LastName) SELECT 'N' || i FROM n;"),
              "");
    w.bookFiles().OpenBook(bookPath(), "LastName");
    commands.setCopyProgressDelay(0);
    QGuiApplication::clipboard()->setText("before");

    bool modal = false;
    QString title;
    QTimer::singleShot(0, [&] {
        auto* box = w.findChild<QProgressDialog*>("CopyProgress");
        ASSERT_NE(box, nullptr);
        modal = box->windowModality() == Qt::WindowModal && box->isVisible();
        title = box->windowTitle();
        box->cancel();
    });
    ui.menu24->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(title, "Helper: Copy to Clipboard");
    EXPECT_EQ(clipboardText(), "before");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(w.findChild<QProgressDialog*>("CopyProgress"), nullptr);  // gone with the copy

    // Not cancelled, the same copy completes, its box gone.
    ui.menu24->trigger();
    EXPECT_TRUE(clipboardText().startsWith(kAsh));
    EXPECT_TRUE(clipboardText().endsWith("N9999, \n\n\n"));
    EXPECT_EQ(w.findChild<QProgressDialog*>("CopyProgress"), nullptr);
}

TEST_F(CopyTest, WalkFollowsTheSortColumnThenEntriesAddedSince)
{
    openEntries(kTrees, "City");  // Birch (no city), Cedar (Albany), Ash (Buffalo)
    ui.menu11->trigger();
    ui.FldLastName->setText("Aaron");
    ui.menu12->trigger();  // stored at the end of the view
    ui.menu24->trigger();
    EXPECT_EQ(clipboardText(), kBirch + "\n\n" + kCedar + "\n\n" + kAsh + "\n\n" + "Aaron, \n\n\n");
    EXPECT_EQ(ui.FldLastName->text(), "Birch");
}

// Awkward values as another program may store them: the book's text is made
// without the boxes, yet must be what walking the boxes through every entry
// would give, byte for byte.
TEST_F(CopyTest, AllRecordsAreWhatTheBoxesShowOfEveryEntry)
{
    openEntries({});
    const std::vector<std::optional<QByteArray>> values = {
        std::nullopt,
        QByteArray(""),
        QByteArray(" "),
        QByteArray("Ash"),
        QByteArray("0"),
        QByteArray("1"),
        QByteArray("2"),
        QByteArray("3"),
        QByteArray(" 0"),
        QByteArray("00"),
        QByteArray("1 Elm St\r\nApt 2"),
        QByteArray("line\rline\r\r\nline\n\n"),
        QByteArray("tab\there, bell\x07, nul\x00 end", 23),
        QByteArray("Caf\xc3\xa9\xc2\xa0"
                   "au\xe2\x80\xa8lait\xe2\x80\xa9!"),  // no-break space, separators
        QByteArray("\xef\xb7\x90"
                   "frame\xef\xb7\x91"),  // U+FDD0, U+FDD1
        QByteArray("\xf0\x9f\x98\x80 e\xcc\x81"),  // an emoji, a combining accent
        QByteArray("bad \xc3 \xff \xc0\xaf \xed\xa0\x80 end"),  // not UTF-8
        QByteArray("long"),  // stands for 40,000 characters, beyond what a one-line box holds
        QByteArray("\xef\xbb\xbf"
                   "mark, \xef\xbb\xbf"
                   "again"),  // byte order marks, at the start and within
        QByteArray("edge"),  // stands for as many characters as a one-line box holds
        QByteArray("edge+1"),  // one more
        QByteArray("wide"),  // stands for 20,000 two-byte characters: more bytes than a box holds characters
    };
    // Fourteen columns, so each row pairs the values differently.
    const QStringList columns = {"LastName", "FirstName", "Address", "City",  "State", "Zip",    "HPPC1",
                                 "Area1",    "Phone1",    "Lata1",   "HPPC2", "Area2", "Phone2", "Lata2"};
    QString sql = "PRAGMA ignore_check_constraints = ON;\nBEGIN;\n";
    const int rows = static_cast<int>(values.size()) * 3;
    for (int r = 0; r < rows; ++r) {
        QStringList literals;
        for (int c = 0; c < columns.size(); ++c) {
            const auto& v = values[static_cast<std::size_t>((r * (c + 1) + c) % values.size())];
            if (!v)
                literals << QStringLiteral("NULL");
            else if (*v == "long")
                literals << QStringLiteral("replace(printf('%40000s', ''), ' ', 'w')");
            else if (v->startsWith("edge"))
                literals << QStringLiteral("replace(printf('%%1s', ''), ' ', 'w')").arg(*v == "edge" ? 32767 : 32768);
            else if (*v == "wide")
                literals << QStringLiteral("replace(printf('%20000s', ''), ' ', '\u00e9')");
            else
                literals << "CAST(X'" + QString::fromLatin1(v->toHex()) + "' AS TEXT)";
        }
        sql += QStringLiteral("INSERT INTO \"Add\" (%1) VALUES (%2);\n").arg(columns.join(','), literals.join(','));
    }
    sql += "COMMIT;\n";
    shell(sql);
    w.bookFiles().OpenBook(bookPath(), "LastName");
    ASSERT_EQ(app.session().view()->count(), rows);

    // The boxes themselves, entry after entry.
    QString walked;
    app.session().moveFirst();
    for (int i = 0; i < rows; ++i) {
        Entry shown;
        for (const FieldInfo& f : entryFields())
            shown.*f.value = fieldText(w.findChild<QWidget*>(QLatin1String(f.control)));
        appendBookEntry(walked, shown, '\n');
        if (i + 1 < rows)
            app.session().moveNext();
    }
    ui.menu24->trigger();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(clipboardText().size(), walked.size());
    EXPECT_TRUE(clipboardText() == walked) << "the texts part";
}

TEST_F(CopyTest, OneEntryGivesItsTextAndTwoBreaks)
{
    openEntries({kTrees[2]});
    ui.menu24->trigger();
    EXPECT_EQ(clipboardText(), kBirch + "\n\n");
}

// A missing or unusable editor: its message; nothing typed, the clipboard
// untouched, the first entry shown.
struct MissingEditor {
    const char* name;
    QAction* test::MainControls::*item;
    const char* file;
    const char* title;
    const char* message;
    bool present;  // there, but not a program
};
void PrintTo(const MissingEditor& c, std::ostream* os)
{
    *os << c.name;
}

class MissingEditorTest : public CopyTest, public ::testing::WithParamInterface<MissingEditor> { };

TEST_P(MissingEditorTest, ShowsTheEditorsMessage)
{
    const MissingEditor& c = GetParam();
    openEntries(kTrees);
    if (c.present) {
        QFile file(windowsPath(c.file));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a program\n");
    }
    QGuiApplication::clipboard()->setText("before");
    app.session().moveLast();
    ui.FldFirstName->setText("Cyd");
    (ui.*c.item)->trigger();

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0], stopBox(c.title, c.message));
    EXPECT_EQ(commands.typingSession(), nullptr);
    EXPECT_EQ(clipboardText(), "before");
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
    EXPECT_EQ(shell("SELECT FirstName FROM \"Add\" WHERE LastName = 'Cedar';"), "Cyd\n");
}

INSTANTIATE_TEST_SUITE_P(
    Editors, MissingEditorTest,
    ::testing::Values(
        MissingEditor{"WriteMissing", &test::MainControls::Menu25, "write.exe", "Helper: Copy to MSWrite",
                      "Cannot Copy to MSWrite. Make sure WRITE.EXE is in the Windows directory.", false},
        MissingEditor{"NotepadMissing", &test::MainControls::menu26, "NOTEPAD.exe", "Helper: Copy to Notepad",
                      "Cannot Copy to Notepad. Make sure NOTEPAD.EXE is in the Windows directory.", false},
        MissingEditor{"NotepadNotAProgram", &test::MainControls::menu26, "NOTEPAD.exe", "Helper: Copy to Notepad",
                      "Cannot Copy to Notepad. Make sure NOTEPAD.EXE is in the Windows directory.", true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CopyTest, AnEntryThatCannotBeSavedStopsTheCopy)
{
    openEntries(kTrees);
    // The engine refuses a value longer than its column; the field's own
    // limit binds only typing, so the program can put one there.
    ui.FldZip->setText("12345678901");
    QGuiApplication::clipboard()->setText("before");
    ui.menu24->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::Exclamation);
    EXPECT_EQ(dialogs.boxes[0].title, "Helper: Copy to Clipboard");
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("The shown entry could not be saved, so nothing was copied: "))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(clipboardText(), "before");
    // The entry stays as typed.
    EXPECT_EQ(ui.FldZip->text(), "12345678901");
    EXPECT_EQ(app.session().view()->position(), 0);
}

TEST_F(CopyTest, AnEntryDeletedByAnotherProgramStopsTheCopy)
{
    openEntries(kTrees);
    shell("DELETE FROM \"Add\" WHERE LastName = 'Birch';");
    QGuiApplication::clipboard()->setText("before");
    ui.menu24->trigger();
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{notice("Helper: Copy to Clipboard",
                                           "The book could not be copied: A record has been "
                                           "deleted by another program.")});
    EXPECT_EQ(clipboardText(), "before");
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
}

}  // namespace
