// The real message boxes, file dialog and help viewer, driven offscreen, and
// the bound boxes' own rendering of stored values.
#include "core/book/boxtext.h"
#include "gui/widgets/boundfields.h"
#include "gui/widgets/dialogs.h"
#include "gui/widgets/helpviewer.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace qel;

namespace {

// Acts on the modal window once it is up.
void whenModal(std::function<void(QWidget*)> act)
{
    // The dialog calls block in an event loop of their own, so this must be queued before the
    // call; the timer then fires inside that loop. The act has to close the window, or the blocked
    // call never returns. It may capture the test's locals by reference, because they outlive the
    // call.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal window came up";
            return;
        }
        act(modal);
    });
}

// What the whole-book copy renders without the boxes must be what the boxes
// would show.
TEST(BoundFieldsTest, ShownTextIsWhatTheBoxWouldShow)
{
    FieldEdit line;
    line.setTypingLimit(20);
    MemoEdit memo;
    QLineEdit plain;
    // Unlike a typing limit, QLineEdit's maximum length also cuts text set by the program: the 40
    // letters below become 5 in this box, and shownText must follow that.
    plain.setMaxLength(5);
    // Mixed line breaks, a no-break space, Unicode's line and paragraph separators, a tab, the
    // characters Qt's text documents use inside for frames and embedded objects, and a value
    // longer than two of the boxes' limits.
    const QString values[] = {
        "",
        "1 Main St",
        "1 Main St\r\nApt 2",
        "a\rb\r\r\nc\n",
        QString::fromUtf8("Caf\u00e9\u00a0au\u2029lait\u2028\u00bd\t!"),
        QString::fromUtf8("\ufdd0frame\ufdd1 \ufffc\u200b"),
        QString(40, 'x'),
    };
    for (const QString& value : values) {
        for (QWidget* box : std::initializer_list<QWidget*>{&line, &memo, &plain}) {
            setFieldText(box, value);
            // The box itself is the judge: the value is put in and read back, and shownText must
            // predict the result from the value alone.
            EXPECT_EQ(shownText(box, value), fieldText(box))
                << box->metaObject()->className() << ": " << value.toStdString();
        }
    }
    // A fixed answer as well, since the loop would also pass if both sides were wrong in the same
    // way: a carriage return with its line feed is one line break.
    EXPECT_EQ(shownText(&memo, "1 Main St\r\nApt 2"), "1 Main St\nApt 2");
}

// Every UTF-16 code unit, alone between letters and doubled, in both kinds
// of box: the boxes' rules written down without a box must hold for all.
TEST(BoundFieldsTest, EveryCharacterIsShownAsTheBoxShowsIt)
{
    QString alone;
    QString doubled;
    // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and never end. The
    // letters keep units apart: a high surrogate stays unpaired, and a carriage return gives "\rx"
    // in one string and "\r\ry" in the other.
    for (int c = 0; c < 0x10000; ++c) {
        alone += QChar(c);
        alone += QLatin1Char('x');
        doubled += QChar(c);
        doubled += QChar(c);
        doubled += QLatin1Char('y');
    }
    FieldEdit line;
    MemoEdit memo;
    // The third string adds runs of different line breaks next to each other, which the letters
    // keep out of the first two.
    for (const QString& value : {alone, doubled, QString("\r\r\n\n\r\u2028\r\n")}) {
        for (QWidget* box : std::initializer_list<QWidget*>{&line, &memo}) {
            setFieldText(box, value);
            const QString shown = fieldText(box);
            EXPECT_EQ(shownText(box, value), shown) << box->metaObject()->className();
        }
        setFieldText(&memo, value);
        // The multi-line rule from the core code is held to the memo directly, not just by way of
        // shownText.
        EXPECT_EQ(multiLineBoxText(value), fieldText(&memo));
    }
}

TEST(QtDialogsTest, MessageBoxShowsWhatItIsGivenAndAnswers)
{
    QtDialogs dialogs;
    // Filled in while the box is up and checked after message() has returned, when the box can no
    // longer be asked. An ASSERT inside the lambda leaves only the lambda, not the test.
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(dialogs.message(nullptr, BoxIcon::Question, BoxButtons::YesNo, "Delete",
                              "Are You Sure You Want to Delete This Entry?"),
              BoxAnswer::No);
    EXPECT_EQ(title, "Delete");
    EXPECT_EQ(text, "Are You Sure You Want to Delete This Entry?");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);

    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        buttons = box->standardButtons();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(dialogs.message(nullptr, BoxIcon::Exclamation, BoxButtons::Ok, "Delete", "No More Entries to Delete."),
              BoxAnswer::Ok);
    // Qt's name for the exclamation icon is Warning.
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QMessageBox::Ok);
}

// Enter answers a question with its default button: Yes for a question, No
// for one whose Yes gives something up (quitting without saving).
TEST(QtDialogsTest, EnterGivesTheDefaultAnswer)
{
    const struct {
        BoxButtons buttons;
        BoxAnswer answer;
    } cases[] = {{BoxButtons::YesNo, BoxAnswer::Yes}, {BoxButtons::YesNoDefaultNo, BoxAnswer::No}};
    QtDialogs dialogs;
    for (const auto& c : cases) {
        QMessageBox::StandardButtons buttons;
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            buttons = box->standardButtons();
            // The key goes to the box and not to a button, so the default button decides the
            // answer.
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(dialogs.message(nullptr, BoxIcon::Question, c.buttons, "Quit QelAddress", "Quit without saving it?"),
                  c.answer);
        // Both kinds offer the same two buttons; they differ only in which one Enter presses.
        EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
    }
}

// Window managers cut a title that does not fit the box's title bar: each box
// is at least as wide as its title in a common title-bar font (bold 11 pt)
// with three frame buttons of 24 pixels beside it, however short its text,
// and still as wide as a long text needs.
TEST(QtDialogsTest, MessageBoxIsAsWideAsItsTitleNeeds)
{
    const struct {
        const char* title;
        const char* text;
    } cases[] = {
        {"Create New Book", "File Exists"},
        {"Helper: Copy to Notepad", "Cannot Copy to Notepad."},
        {"Start Program Manager", "Error: Cannot Find Program Manager."},
        {"Bring Up...", "Please Specify a Path"},
        {"QelAddress 2.0", "A text much longer than its title, which sizes the box by itself."},
    };
    QFont titleFont(QStringLiteral("Liberation Sans"));
    titleFont.setPointSizeF(11);
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    QtDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        int width = 0;
        int textWidth = 0;
        QString shownTitle;
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            width = box->width();
            shownTitle = box->windowTitle();
            // The box's text sits in one of its labels. If none matches, textWidth stays 0 and the
            // check for more than 0 below fails, so the width comparison cannot pass for nothing.
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->text() == c.text)
                    textWidth = label->fontMetrics().horizontalAdvance(label->text());
            box->button(QMessageBox::Ok)->click();
        });
        dialogs.message(nullptr, BoxIcon::Stop, BoxButtons::Ok, c.title, c.text);
        EXPECT_EQ(shownTitle, c.title);
        EXPECT_GE(width, titleMetrics.horizontalAdvance(QString::fromUtf8(c.title)) + 3 * 24);
        EXPECT_GT(textWidth, 0);
        // Strictly wider, because the icon and the margins stand beside the text.
        EXPECT_GT(width, textWidth);
    }
}

TEST(QtDialogsTest, SaveDialogGivesATypedNameTheDefaultExtension)
{
    QTemporaryDir dir;
    QtDialogs dialogs;
    // The filter is written as a label and a pattern with bars between; the dialog is to show the
    // label alone, as checked below.
    const FileRequest request{"Create Book", "*.qel", "QelAddress Files (*.qel)|*.qel|", "qel"};
    QString shownTitle;
    QStringList filters;
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        shownTitle = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->setDirectory(dir.path());
        // fileNameEdit is the object name of the line edit in Qt's own file dialog, so this works
        // only while the system's native dialog is not used.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("friends");
        // accept() is protected in QFileDialog but public in QDialog, hence the cast.
        static_cast<QDialog*>(dialog)->accept();
    });
    const FileAnswer answer = dialogs.saveFile(nullptr, request);
    EXPECT_EQ(answer.kind, FileAnswer::Chosen);
    // "friends" was typed without an extension, so the request's "qel" was added.
    EXPECT_EQ(answer.path, dir.filePath("friends.qel"));
    EXPECT_EQ(shownTitle, "Create Book");
    EXPECT_EQ(filters, QStringList{"QelAddress Files (*.qel)"});

    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(dialogs.openFile(nullptr, request).kind, FileAnswer::Cancelled);
}

// The real dialog opens in the folder asked for, also after a dialog was
// left in another folder (which Qt would start the next one in).
TEST(QtDialogsTest, FileDialogStartsInTheRequestedFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Documents"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    const FileRequest request{"Open/Reopen Book", "*.qel", "QelAddress Files (*.qel)|*.qel|", "qel",
                              dir.filePath("Documents")};
    QtDialogs dialogs;
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            // The first dialog is moved to another folder and accepted there, so that Qt has a
            // last folder to remember.
            dialog->setDirectory(dir.filePath("elsewhere"));
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("x.qel");
            static_cast<QDialog*>(dialog)->accept();
        });
        // The premise of the test: unless the first dialog really ended in "elsewhere", the check
        // on the second proves nothing.
        ASSERT_EQ(dialogs.saveFile(nullptr, FileRequest{"Create Book", "*.qel", "", "qel"}).path,
                  dir.filePath("elsewhere/x.qel"));
        QString shown;
        whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            // Read before anything is changed, so it is the folder the dialog opened in.
            shown = dialog->directory().absolutePath();
            static_cast<QDialog*>(dialog)->reject();
        });
        EXPECT_EQ((save ? dialogs.saveFile(nullptr, request) : dialogs.openFile(nullptr, request)).kind,
                  FileAnswer::Cancelled);
        EXPECT_EQ(shown, dir.filePath("Documents"));
    }
}

TEST(HelpViewerTest, ShowsTheFileAndItsTopics)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("help.html");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<html><body><a name=\"0\"></a><h1>Contents</h1></body></html>");
    // Closing writes out the buffered page before the viewer reads the file.
    out.close();
    QWidget active;
    BrowserHelpViewer viewer;
    viewer.request(&active, file, HelpViewer::ShowFile, 0);
    ASSERT_NE(viewer.window(), nullptr);
    EXPECT_TRUE(viewer.window()->isVisible());
    EXPECT_EQ(viewer.browser()->source(), QUrl::fromLocalFile(file));
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("Contents"));
    // Topic 0 has an anchor of that name in the page above; what is checked is that the request
    // does not throw.
    viewer.request(&active, file, HelpViewer::ShowTopic, 0);

    // Each of the three calls is wrong in one argument only: no active window, a file that does
    // not exist, and 4 as the command.
    EXPECT_THROW(viewer.request(nullptr, file, HelpViewer::ShowFile, 0), HelpError);
    EXPECT_THROW(viewer.request(&active, dir.filePath("missing.html"), HelpViewer::ShowFile, 0), HelpError);
    EXPECT_THROW(viewer.request(&active, file, 4, 0), HelpError);
}

TEST(HelpViewerTest, TheProgramsHelpFileHasItsContentsTopic)
{
    const QString file = QStringLiteral(QEL_PROGRAM_DIR "/qelhelp.html");
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    // Searches the file's source and not the shown page, so the anchor has to be written in just
    // this way, with name as its first attribute.
    EXPECT_TRUE(QString::fromUtf8(in.readAll()).contains("<a name=\"0\""));
}

}  // namespace
