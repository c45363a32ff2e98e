// Contacts files coming to the window: dropped on it (real drag and drop
// events), and handed to the program at its start, after "Cool!".
#include "gui/commands/contactsin.h"
#include "gui/windows/startupwindow.h"
#include "support/files.h"
#include "support/mainfixture.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace qel;
using namespace qel::test;

namespace {

const QString kTitle = QStringLiteral("Import Contacts");

const QByteArray kCard = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bo Birch\r\nN:Birch;Bo;;;\r\n"
                         "EMAIL;TYPE=home:bo@example.com\r\nEND:VCARD\r\n";
const QByteArray kSheet = "First Name,Last Name,E-mail Address\r\nAl,Aalto,al@example.com\r\n";

// What a file manager's drag carries: the files' URLs, and their text.
std::unique_ptr<QMimeData> filesDrag(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QStringList lines;
    for (const QString& path : paths) {
        urls << (path.contains("://") ? QUrl(path) : QUrl::fromLocalFile(path));
        lines << urls.last().toString();
    }
    data->setUrls(urls);
    data->setText(lines.join("\r\n"));
    return data;
}

// Drags the data over the widget and drops it as a user would; false when
// the widget refused it on entering.
bool dragAndDrop(QWidget* target, const QMimeData* data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return move.isAccepted() && drop.isAccepted();
}

using ContactsDropTest = ContactsInFixture;

// Dropped on the window or on one of its text boxes, the files are imported
// (after the drop has ended) and the entries shown; the text box keeps its
// text.
TEST_F(ContactsDropTest, DroppedFilesAreImportedAndShown)
{
    for (const bool onATextBox : {false, true}) {
        SCOPED_TRACE(onATextBox ? "on a text box" : "on the window");
        const QString book = bookPath(onATextBox ? "b.qel" : "a.qel");
        makeBook(book, {{{"LastName", "Cedar"}}});
        w.bookFiles().OpenBook(book, "LastName");
        dialogs.boxes.clear();
        showActive();
        const QString card = file("bo.vcf", kCard);
        const QString sheet = file("al.csv", kSheet);
        dialogs.answers = {BoxAnswer::Yes, BoxAnswer::Yes};
        const auto data = filesDrag({card, sheet});
        ASSERT_TRUE(dragAndDrop(onATextBox ? static_cast<QWidget*>(ui.FldCity) : &w, data.get()));
        EXPECT_TRUE(dialogs.boxes.empty());
        QCoreApplication::processEvents();

        EXPECT_EQ(
            dialogs.boxes,
            (std::vector<ShownBox>{question(kTitle, "Import 1 contact from " + card + " into the book " + book + "?"),
                                   notice(kTitle, "Imported 1 entry from " + card + " into " + book + "."),
                                   question(kTitle, "Import 1 contact from " + sheet + " into the book " + book + "?"),
                                   notice(kTitle, "Imported 1 entry from " + sheet + " into " + book + ".")}));
        // The file names never became a typed city of the entry shown.
        EXPECT_EQ(rows(book), "Cedar||\nBirch||bo@example.com\nAalto||al@example.com\n");
        EXPECT_EQ(ui.FldLastName->text(), "Aalto");
        EXPECT_EQ(app.session().view()->count(), 3);
    }
}

// Only a drag that carries a contacts file is the window's; any other is
// left to the control under it (a text box takes plain text as ever).
TEST_F(ContactsDropTest, OtherDragsAreNotTaken)
{
    openEntries({{{"LastName", "Cedar"}}});
    const QString notes = file("notes.txt", "Cedar\r\n");
    const QString card = file("bo.vcf", kCard);
    const struct {
        const char* what;
        QStringList paths;
        bool taken;
    } cases[] = {
        {"a text file", {notes}, false},
        {"a card on the web", {"https://example.com/bo.vcf"}, false},
        {"a card with a text file", {notes, card}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto data = filesDrag(c.paths);
        EXPECT_EQ(dragAndDrop(&w, data.get()), c.taken);
    }
    // The text file of the drop that was taken is named; the card is asked
    // about (and declined).
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.boxes,
              (std::vector<ShownBox>{
                  notice(kTitle,
                         notes
                             + " is not a contacts file: QelAddress imports vCard files (.vcf, .vcard) and "
                               "CSV files (.csv)."),
                  question(kTitle, "Import 1 contact from " + card + " into the book " + bookPath() + "?")}));
    EXPECT_EQ(rows(bookPath()), "Cedar||\n");
}

// While another command's box is up (or the window is disabled behind a
// window of its own), no drop is taken, nor typed into a text box.
TEST_F(ContactsDropTest, NoDropWhileAnotherCommandWaits)
{
    openEntries({{{"LastName", "Cedar"}}});
    showActive();
    const QString card = file("bo.vcf", kCard);
    const auto data = filesDrag({card});
    {
        QDialog box(&w);
        box.setModal(true);
        box.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &box);
        EXPECT_FALSE(dragAndDrop(&w, data.get()));
        EXPECT_FALSE(dragAndDrop(ui.FldCity, data.get()));
    }
    w.setEnabled(false);
    EXPECT_FALSE(dragAndDrop(&w, data.get()));
    w.setEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(ui.FldCity->text(), "");
    EXPECT_FALSE(app.session().isChanged());

    EXPECT_TRUE(dragAndDrop(&w, data.get()));
}

// The real boxes, whose event loops let a second drop in while the first
// file's question is up: it waits until the first import is done.
TEST(ContactsDropRealBoxes, ASecondDropWaitsForTheFirstImport)
{
    QTemporaryDir dir;
    QtDialogs dialogs;
    FakeHelpViewer help;
    App app{{&dialogs, &help, QStringLiteral(QEL_PROGRAM_DIR)}};
    MainWindow& w = app.mainWindow();
    const QString book = dir.filePath("friends.qel");
    makeBook(book, {{{"LastName", "Cedar"}}});
    w.bookFiles().OpenBook(book, "LastName");
    w.show();
    const QString card = dir.filePath("bo.vcf");
    writeFile(card, kCard);
    const QString sheet = dir.filePath("al.csv");
    writeFile(sheet, kSheet);
    const auto first = filesDrag({card});
    const auto second = filesDrag({sheet});

    QStringList shown;
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && !box->property("answered").toBool()) {
            box->setProperty("answered", true);
            shown << QStringLiteral("%1 / %2 / %3").arg(box->windowTitle(), box->text()).arg(int(box->icon()));
            QAbstractButton* button =
                box->button(box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
            if (shown.size() == 1) {
                // Its import is queued before the click: it comes in this
                // box's event loop.
                EXPECT_TRUE(dragAndDrop(&w, second.get()));
                QTimer::singleShot(0, button, &QAbstractButton::click);
            } else {
                button->click();
            }
        }
        if (shown.size() < 4)
            QTimer::singleShot(20, answer);
    };
    QTimer::singleShot(0, answer);
    ASSERT_TRUE(dragAndDrop(&w, first.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 4 && !QApplication::activeModalWidget(); }, 20000));

    const int question = QMessageBox::Question;
    const int warning = QMessageBox::Warning;
    EXPECT_EQ(shown,
              (QStringList{
                  QStringLiteral("%1 / Import 1 contact from %2 into the book %3? / %4")
                      .arg(kTitle, card, book)
                      .arg(question),
                  QStringLiteral("%1 / Imported 1 entry from %2 into %3. / %4").arg(kTitle, card, book).arg(warning),
                  QStringLiteral("%1 / Import 1 contact from %2 into the book %3? / %4")
                      .arg(kTitle, sheet, book)
                      .arg(question),
                  QStringLiteral("%1 / Imported 1 entry from %2 into %3. / %4").arg(kTitle, sheet, book).arg(warning),
              }));
    EXPECT_EQ(sqliteShell(book, "SELECT LastName FROM \"Add\" ORDER BY rowid;"), "Cedar\nBirch\nAalto\n");
    EXPECT_EQ(MainControls(w).FldLastName->text(), "Aalto");
}

// Files given to the program wait for the main window: the start-up window
// comes first, as at any start.
TEST(ContactsAtStart, AreImportedAfterCool)
{
    QTemporaryDir programDir;
    writeFile(programDir.filePath("qel20.pre"),
              "\"716\",\"N\",\"\",\"ATH++\",\"ATDT\",\"\",\"1\",\"Ann Oak\",\"9600\",\"\",\"\"\r\n");
    const QString card = programDir.filePath("bo.vcf");
    writeFile(card, kCard);
    const QString book = programDir.filePath("new.qel");
    FakeDialogs dialogs;
    FakeHelpViewer help;
    dialogs.files.push_back({FileAnswer::Chosen, book});
    dialogs.answers = {BoxAnswer::Yes};
    App app{{&dialogs, &help, programDir.path()}};
    app.start({card});
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.startUpWindow().isVisible());
    EXPECT_TRUE(dialogs.fileDialogs.empty());

    app.startUpWindow().cool();
    EXPECT_TRUE(dialogs.fileDialogs.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.boxes,
              (std::vector<ShownBox>{{BoxIcon::Question, BoxButtons::YesNo, kTitle,
                                      "Import 1 contact from " + card + " into the new book " + book + "?"},
                                     {BoxIcon::Exclamation, BoxButtons::Ok, kTitle,
                                      "Imported 1 entry from " + card + " into " + book + " (a new book)."}}));
    EXPECT_EQ(sqliteShell(book, "SELECT LastName || '|' || Email FROM \"Add\";"), "Birch|bo@example.com\n");
    EXPECT_TRUE(app.mainWindow().isVisible());
    EXPECT_EQ(MainControls(app.mainWindow()).FldLastName->text(), "Birch");
}

}  // namespace
