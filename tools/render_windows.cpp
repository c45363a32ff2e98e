// Draws every window of the program into PNG files, for looking at them:
// render-windows <folder>
#include "app/app.h"
#include "core/book/bookschema.h"
#include "gui/commands/defaultfill.h"
#include "gui/commands/dialer.h"
#include "gui/widgets/dialogs.h"
#include "gui/widgets/helpviewer.h"
#include "gui/windows/aboutwindow.h"
#include "gui/windows/deffillwindow.h"
#include "gui/windows/dialerwindow.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/prefswindow.h"
#include "gui/windows/startupwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <cstdio>

using namespace qel;

namespace {

// Answers nothing and shows nothing: the pictures need no boxes.
class SilentDialogs : public Dialogs {
public:
    // The text goes to stderr, which keeps stdout a plain list of the pictures written. Answering
    // No at once means that no box waits for a user during the run.
    BoxAnswer message(QWidget*, BoxIcon, BoxButtons, const QString&, const QString& text) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return BoxAnswer::No;
    }
    // A default-built answer is returned without opening a file box, so the run cannot stop here.
    FileAnswer saveFile(QWidget*, const FileRequest&) override { return {}; }
    FileAnswer openFile(QWidget*, const FileRequest&) override { return {}; }
};

// Handling one event can post others, such as a layout request followed by a repaint, so one pass
// may leave work behind. The fixed count of rounds ends the loop even if events keep coming.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

// Writes one picture and reports failure through the result instead of stopping, so the caller can
// go on with the other windows. The name "prefs" gives prefs.png in the folder.
bool save(QWidget* w, const QDir& folder, const QString& name)
{
    settle();
    const QString file = folder.filePath(name + ".png");
    // grab() renders the widget itself into a pixmap, so other windows lying over it do not show
    // in the picture.
    if (!w->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// A small book so that the entry fields have something to show.
void fillSampleBook(const QString& path)
{
    auto db = Database::create(path);
    // The table has to exist before the view is opened on it.
    db->createTable(kBookTable, bookColumns());
    BookView view(*db, kBookTable, bookColumnNames(), QStringLiteral("LastName"));
    // The values carry no column names, so their position alone decides where each one goes. They
    // must stay in the order of bookColumnNames(); the address is one value with a line break
    // inside.
    const QStringList sample = {"Margaret",
                                "Ashworth",
                                "1412 Elmwood Avenue\nApartment 3",
                                "Buffalo",
                                "NY",
                                "14222",
                                "716",
                                "555",
                                "0143",
                                "716",
                                "555",
                                "8890",
                                "m.ashworth@example.com",
                                "0",
                                "3",
                                "Birthday in May; prefers calls after six."};
    // The new table has no record to change, so one is started before update() fills it.
    view.addNew();
    view.update(sample);
}

}  // namespace

// Returns 2 for wrong usage, 1 if the folder cannot be made or a picture cannot be written, and
// otherwise 0. Two App objects are used: one on an empty folder for the first-run windows, one for
// the rest.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    useProgramFont();
    // QApplication has already taken its own options out of argc, so "render-windows -platform
    // offscreen out" still counts as 2 here.
    if (argc != 2) {
        std::fprintf(stderr, "usage: render-windows <folder>\n");
        return 2;
    }
    // Absolute: the start-up makes the program folder the current one.
    QDir folder(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    // The path "." stands for the folder itself; missing parents are made too, and an existing
    // folder counts as success.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // Both Apps are given pointers to these two objects, so they are declared first and thus
    // destroyed last.
    SilentDialogs dialogs;
    BrowserHelpViewer help;
    const QString programDir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    App app({&dialogs, &help, programDir});
    // The program folder of a first run: no preferences file yet.
    QTemporaryDir firstRunDir;
    App firstRun({&dialogs, &help, firstRunDir.path()});
    firstRun.start();
    bool ok = save(&firstRun.startUpWindow(), folder, QStringLiteral("startup"));
    // Without a personalize window the pointer is null; the picture is then skipped and the result
    // stays as it was.
    if (PersonalizeWindow* personalize = firstRun.startUpWindow().personalize())
        ok &= save(personalize, folder, QStringLiteral("personalize"));

    MainWindow& main = app.mainWindow();
    main.show();
    ok &= save(&main, folder, QStringLiteral("main-empty"));
    app.prefsWindow().setSettings(firstRunSettings(QStringLiteral("Margaret Ashworth")));
    app.prefsWindow().showForEditing();
    ok &= save(&app.prefsWindow(), folder, QStringLiteral("prefs"));
    app.prefsWindow().close();

    QTemporaryDir temp;
    const QString book = temp.filePath(QStringLiteral("sample.qel"));
    fillSampleBook(book);
    app.session().open(book, QStringLiteral("LastName"));
    main.showFileLine(book);
    main.ShowAllFields();
    main.gotrecord();
    // setChecked() emits toggled but not triggered, so the bar is also switched on by its own call
    // below. The action must exist under this name, as the pointer is used directly.
    main.findChild<QAction*>(QStringLiteral("menu50"))->setChecked(true);
    main.showNavigationBar(true);
    ok &= save(&main, folder, QStringLiteral("main-entry"));

    // Only direct children are taken, so a submenu is not drawn a second time as a top-level menu.
    // The loops go two levels deep.
    for (QMenu* menu : main.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        // popup() returns at once, where exec() would wait for a choice, so the menu is still open
        // when it is drawn.
        menu->popup(main.mapToGlobal(QPoint(0, 0)));
        // The file name comes from the object name, so two menus sharing one would overwrite each
        // other's picture.
        ok &= save(menu, folder, QStringLiteral("menu-") + menu->objectName());
        for (QMenu* sub : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
            sub->popup(main.mapToGlobal(QPoint(0, 0)));
            ok &= save(sub, folder, QStringLiteral("menu-") + sub->objectName());
            sub->hide();
        }
        menu->hide();
    }

    main.defaultFill().showPreferences();
    ok &= save(&app.defFillWindow(), folder, QStringLiteral("deffill"));
    app.defFillWindow().close();

    {
        DialerWindow& dialer = app.dialerWindow();
        dialer.showDialString(QStringLiteral("9,1-585-555-0143"));
        ok &= save(&dialer, folder, QStringLiteral("dialer"));
        dialer.quit();
    }

    app.showAbout();
    ok &= save(&app.aboutWindow(), folder, QStringLiteral("about"));
    app.restoreMainWindow();

    try {
        main.HelpForceFile();
        if (help.window())
            ok &= save(help.window(), folder, QStringLiteral("help"));
    } catch (const HelpError& e) {
        // A HelpError is only reported and leaves ok alone, so the run can still return 0 without
        // a help picture.
        std::fprintf(stderr, "help: %s\n", e.what());
    }
    return ok ? 0 : 1;
}
