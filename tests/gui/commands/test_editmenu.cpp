// The Edit menu's Copy, Cut and Paste on the field that last had the focus.
#include "exportfixture.h"

#include "gui/widgets/boundfields.h"
#include "gui/widgets/datacontrol.h"

#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace qel;
using namespace qel::test;

namespace {

// Runs the Copy, Cut and Paste commands on a book of one entry and compares the clipboard, the
// field's text and the stored row. The commands take their target from the code in FocusLocBox
// rather than from the widget that has the focus, so a test chooses the target by focusing a field
// or by writing the code itself. A known text such as "old" goes on the clipboard first, which
// makes an untouched clipboard distinguishable from an overwritten one.
class EditMenuTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        openEntries({{{"LastName", "Ash"}, {"City", "Buffalo"}, {"Zip", "142"}, {"Memo", "line one"}}});
        w.show();
        w.activateWindow();
        // Widgets receive the focus only in an active window; without this wait setFocus() would
        // not bring FocusLocBox up to date.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Focus into the city field with "ffal" selected.
    void selectInCity()
    {
        ui.FldCity->setFocus();
        // Start 2, length 4: cutting this part of "Buffalo" leaves "Buo".
        ui.FldCity->setSelection(2, 4);
        ASSERT_EQ(ui.FocusLocBox->text(), "4");
    }
    static void clipboardHolds(const QString& text) { QGuiApplication::clipboard()->setText(text); }
};

TEST_F(EditMenuTest, CopyAndCutTakeTheSelection)
{
    selectInCity();
    clipboardHolds("old");
    ui.Menu7->trigger();
    EXPECT_EQ(clipboardText(), "ffal");
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
    EXPECT_EQ(ui.FldCity->text(), "Buffalo");

    ui.menu8->trigger();
    EXPECT_EQ(clipboardText(), "ffal");
    EXPECT_EQ(ui.FldCity->text(), "Buo");
    // The cut is a pending edit of the entry, saved by the next move.
    EXPECT_TRUE(app.session().isChanged());
    ui.menu12->trigger();
    EXPECT_EQ(shell("SELECT City FROM \"Add\";"), "Buo\n");

    // Cutting nothing deletes nothing and leaves empty text.
    ui.FldCity->setCursorPosition(1);
    ui.menu8->trigger();
    EXPECT_EQ(clipboardText(), "");
    EXPECT_EQ(ui.FldCity->text(), "Buo");
}

TEST_F(EditMenuTest, CommandsActOnTheFieldOfTheFocusCode)
{
    // With copies true the three commands still reach the city field after move() has run. With
    // false all three must leave both clipboard and field alone.
    struct Case {
        const char* what;
        std::function<void()> move;
        bool copies;
    };
    const Case cases[] = {
        {"focus on a phone type: code 0", [&] { w.radioPhone(1, 1)->setFocus(); }, false},
        {"focus on the search list: code 0", [&] { ui.Combo1->setFocus(); }, false},
        {"the file line takes no focus and leaves the code", [&] { QTest::mouseClick(ui.FileNm, Qt::LeftButton); },
         true},
        {"a Dial button takes the focus, the field keeps its selection",
         [&] {
             // A disabled button would take neither the click nor the focus.
             ui.Ringie1->setEnabled(true);
             QTest::mouseClick(ui.Ringie1, Qt::LeftButton);
             ASSERT_EQ(QApplication::focusWidget(), ui.Ringie1);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectInCity();
        c.move();
        clipboardHolds("old");
        ui.Menu7->trigger();
        EXPECT_EQ(clipboardText(), c.copies ? "ffal" : "old");
        ui.menu8->trigger();
        EXPECT_EQ(ui.FldCity->text(), c.copies ? "Buo" : "Buffalo");
        // Where the code names no field the clipboard still holds "old", so a paste that went
        // through by mistake would show in the city.
        ui.menu9->trigger();  // puts back what it cut
        EXPECT_EQ(ui.FldCity->text(), "Buffalo");
    }
}

TEST_F(EditMenuTest, NothingBeforeAnyFieldHadTheFocusOrForAStrangeCode)
{
    // The search box has code 15, so 16 is one beyond it. Text that is empty or not a number must
    // be borne as well.
    for (const char* code : {"", "16", "-1", "x"}) {
        SCOPED_TRACE(code);
        // With "Buf" selected, a command that reached the city anyway would change its text or the
        // clipboard.
        ui.FldCity->setSelection(0, 3);
        ui.FocusLocBox->setText(code);
        clipboardHolds("old");
        ui.Menu7->trigger();
        ui.menu8->trigger();
        ui.menu9->trigger();
        EXPECT_EQ(clipboardText(), "old");
        EXPECT_EQ(ui.FldCity->text(), "Buffalo");
    }
}

TEST_F(EditMenuTest, PasteReplacesTheSelectionOrInsertsAtTheCaret)
{
    selectInCity();
    clipboardHolds("X");
    ui.menu9->trigger();
    EXPECT_EQ(ui.FldCity->text(), "BuXo");
    EXPECT_EQ(clipboardText(), "X");

    // Into the memo, at the caret, with its line breaks.
    ui.FldNotes->setFocus();
    QTextCursor cursor = ui.FldNotes->textCursor();
    // Position 4 is between "line" and the space, so the space ends up in front of "one" on the
    // last line.
    cursor.setPosition(4);
    ui.FldNotes->setTextCursor(cursor);
    clipboardHolds("\nnew\n");
    ui.menu9->trigger();
    EXPECT_EQ(ui.FldNotes->toPlainText(), "line\nnew\n one");
    ui.menu12->trigger();
    // The final line break comes from the shell's output, not from the stored memo.
    EXPECT_EQ(shell("SELECT Memo FROM \"Add\";"), "line\nnew\n one\n");
}

TEST_F(EditMenuTest, PasteWithoutTextDeletesTheSelection)
{
    // The clipboard takes ownership of the data object, so the test does not delete it.
    auto* picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(picture);
    selectInCity();
    ui.menu9->trigger();
    EXPECT_EQ(ui.FldCity->text(), "Buo");

    ui.FldNotes->setFocus();
    ui.FldNotes->selectAll();
    // This time the clipboard offers no format at all, not even an image; the paste still counts
    // as one of empty text.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    ui.menu9->trigger();
    EXPECT_EQ(ui.FldNotes->toPlainText(), "");
}

TEST_F(EditMenuTest, PasteKeepsToTheFieldsTypingLimit)
{
    ui.FldZip->setFocus();  // holds "142", takes 10
    ui.FldZip->setCursorPosition(3);
    // Three of the ten places are taken, so seven of these 13 characters go in, "4567890", and the
    // rest is dropped.
    clipboardHolds("4567890123456");
    ui.menu9->trigger();
    EXPECT_EQ(ui.FldZip->text(), "1424567890");

    ui.FldNotes->setFocus();
    ui.FldNotes->moveCursor(QTextCursor::End);
    // The memo holds 8 characters and takes 150, so 142 of the 200 fit.
    clipboardHolds(QString(200, 'm'));
    ui.menu9->trigger();
    EXPECT_EQ(ui.FldNotes->toPlainText(), "line one" + QString(150 - 8, 'm'));
}

TEST_F(EditMenuTest, SearchBoxWorksLikeAField)
{
    ui.fldSearchBox->setFocus();
    EXPECT_EQ(ui.FocusLocBox->text(), "15");
    clipboardHolds("old");
    // The box is a valid target with nothing selected, so the copy replaces "old" with empty text,
    // whereas a code without a field would leave "old" in place.
    ui.Menu7->trigger();
    EXPECT_EQ(clipboardText(), "");
    clipboardHolds("Bu*");
    ui.menu9->trigger();
    EXPECT_EQ(ui.fldSearchBox->text(), "Bu*");
}

TEST_F(EditMenuTest, ShortcutsRunTheMenuCommands)
{
    selectInCity();
    clipboardHolds("old");
    // The box's own copy would take its selection; the command goes by the
    // focus code, which names no field now.
    ui.FocusLocBox->setText("0");
    QTest::keyClick(ui.FldCity, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), "old");
    ui.FocusLocBox->setText("4");
    QTest::keyClick(ui.FldCity, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), "ffal");
    EXPECT_EQ(ui.FldCity->text(), "Buo");
    // The cut left the caret at position 2, which is where "ffal" goes back in.
    QTest::keyClick(ui.FldCity, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ui.FldCity->text(), "Buffalo");
}

}  // namespace
