// The commands that can take long on a large book show the busy pointer
// while they work, and never over their message boxes.
#include "support/mainfixture.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

using namespace qel;
using namespace qel::test;

namespace {

bool busy()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

class BusyPointerTest : public MainFixture {
protected:
    // Whether the pointer was busy each time the command showed an entry or
    // handed text to the clipboard.
    std::vector<bool> seen;
    QObject watcher;  // the connections go with the test
    void SetUp() override
    {
        QObject::connect(&app.session(), &BookSession::currentChanged, &watcher, [this] { seen.push_back(busy()); });
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &watcher,
                         [this] { seen.push_back(busy()); });
    }
};

TEST_F(BusyPointerTest, LongCommandsShowItWhileTheyWorkAndNotOverTheirBoxes)
{
    makeBook(bookPath(), {{{"LastName", "Cedar"}}, {{"LastName", "Ash"}}, {{"LastName", "Birch"}}});
    const struct {
        const char* name;
        std::function<void()> run;
        std::size_t boxes;
    } commands[] = {
        {"Open/Reopen Book",
         [&] {
             chooseFile(bookPath());
             ui.menu2->trigger();
         },
         0},
        {"Search",
         [&] {
             ui.fldSearchBox->setText("B*");
             ui.SearchBut->click();
         },
         1},
        {"Copy All Records To > Clipboard", [&] { ui.menu24->trigger(); }, 0},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        seen.clear();
        dialogs.boxes.clear();
        dialogs.busyAtBox.clear();
        c.run();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen, std::vector<bool>(seen.size(), true));
        EXPECT_FALSE(busy()) << "the pointer came back";
        EXPECT_EQ(dialogs.boxes.size(), c.boxes);
        EXPECT_EQ(dialogs.busyAtBox, std::vector<bool>(c.boxes, false));
    }
}

TEST_F(BusyPointerTest, AFailingCommandGivesThePointerBackBeforeItsMessage)
{
    makeBook(bookPath(), {{{"LastName", "Ash"}}});
    w.bookFiles().OpenBook(bookPath(), "LastName");
    ui.fldSearchBox->setText("[unclosed");
    ui.SearchBut->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text.left(29), "The search could not be done:");
    EXPECT_EQ(dialogs.busyAtBox, std::vector<bool>{false});
    EXPECT_FALSE(busy());
}

}  // namespace
