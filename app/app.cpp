#include "app/app.h"

#include "app/aboutwindow.h"
#include "app/mainwindow.h"
#include "app/startupwindow.h"
#include "prefs/deffillwindow.h"
#include "platform/windowplace.h"
#include "prefs/prefswindow.h"

#include <QApplication>
#include <QFont>

namespace qel {

App::App(const Services& services) : services_(services), preferences_(services.programDir) {}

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

void useProgramFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8);
    QApplication::setFont(font);
}

}  // namespace qel
