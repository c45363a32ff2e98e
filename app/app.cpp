#include "app/app.h"

#include "gui/commands/contactsin.h"
#include "gui/widgets/windowplace.h"
#include "gui/windows/aboutwindow.h"
#include "gui/windows/deffillwindow.h"
#include "gui/windows/dialerwindow.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/prefswindow.h"
#include "gui/windows/startupwindow.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QIcon>

namespace qel {

App::App(const Services& services) : services_(services), preferences_(services.programDir)
{
    // Every window, message box and dialog carries the program's icon; the
    // desktop matches the windows to the installed desktop entry.
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qeladdress.QelAddress"));
    new EnterPressesButtons(this);
}

App::~App()
{
    delete about_;
    delete defFill_;
    // Top-level windows of their own, so they go before the main window.
    delete dialer_;
    startUp_.reset();
    prefs_.reset();
    main_.reset();
}

MainWindow& App::mainWindow()
{
    if (!main_)
        main_ = std::make_unique<MainWindow>(
            MainWindow::Services{session_, preferences_, dialogs(), help(), *this, dataDir(), services_.booksDir});
    return *main_;
}

MainForm& App::mainForm()
{
    return mainWindow();
}

AboutWindow& App::aboutWindow()
{
    if (!about_) {
        about_ = new AboutWindow;
        connect(about_, &AboutWindow::left, this, &App::restoreMainWindow);
    }
    return *about_;
}

DefFillWindow& App::defFillWindow()
{
    if (!defFill_) {
        defFill_ = new DefFillWindow;
        connect(defFill_, &DefFillWindow::done, this, [this] { mainWindow().setEnabled(true); });
    }
    return *defFill_;
}

DialerWindow& App::dialerWindow()
{
    if (!dialer_)
        dialer_ = new DialerWindow(preferences_, dialogs(), mainForm(), programDir());
    return *dialer_;
}

DialerView& App::dialerView()
{
    return dialerWindow();
}

DefaultFillView& App::defaultFillView()
{
    return defFillWindow();
}

PrefsWindow& App::prefsWindow()
{
    if (!prefs_)
        prefs_ = std::make_unique<PrefsWindow>(preferences_, dialogs(), *this);
    return *prefs_;
}

StartUpWindow& App::startUpWindow()
{
    if (!startUp_)
        startUp_ = std::make_unique<StartUpWindow>(preferences_, dialogs(), *this);
    return *startUp_;
}

void App::start(const QStringList& contactFiles)
{
    // The program folder is the current folder of the run: file dialogs and
    // relative paths (a default book named without its folder) start there.
    QDir::setCurrent(programDir());
    if (!contactFiles.isEmpty())
        // Queued: the main window is up before the first question.
        connect(
            &startUpWindow(), &StartUpWindow::handedOver, this,
            [this, contactFiles] { mainWindow().contactsIn().importFiles(contactFiles); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    startUpWindow().run();
}

void App::quit()
{
    QCoreApplication::quit();
}

void App::showAbout()
{
    mainWindow().showMinimized();
    showAbove(&aboutWindow(), nullptr);
}

void App::restoreMainWindow()
{
    mainWindow().showNormal();
}

QIcon programIcon()
{
    // The 32-pixel size is the window's own 16-colour icon; the others are
    // the installed icon theme's sizes.
    QIcon icon(QStringLiteral(":/pictures/qel.png"));
    QDirIterator sizes(QStringLiteral(":/icons"), {QStringLiteral("qeladdress.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    return icon;
}

void useProgramFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8);
    QApplication::setFont(font);
}

}  // namespace qel
