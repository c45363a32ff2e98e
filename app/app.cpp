#include "app/app.h"

#include "app/aboutwindow.h"
#include "app/mainwindow.h"
#include "app/startupwindow.h"
#include "platform/windowplace.h"
#include "prefs/deffillwindow.h"
#include "prefs/prefswindow.h"

#include <QApplication>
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
    startUp_.reset();
    prefs_.reset();
    main_.reset();
}

MainWindow& App::mainWindow()
{
    if (!main_)
        main_ = std::make_unique<MainWindow>(*this);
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

PrefsWindow& App::prefsWindow()
{
    if (!prefs_)
        prefs_ = std::make_unique<PrefsWindow>(*this);
    return *prefs_;
}

StartUpWindow& App::startUpWindow()
{
    if (!startUp_)
        startUp_ = std::make_unique<StartUpWindow>(*this);
    return *startUp_;
}

void App::start()
{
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
