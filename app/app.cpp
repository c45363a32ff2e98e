#include "app/app.h"

#include "app/aboutwindow.h"
#include "app/mainwindow.h"
#include "prefs/deffillwindow.h"

#include <QApplication>
#include <QFont>

namespace qel {

App::App(const Services& services) : services_(services) {}

App::~App()
{
    delete about_;
    delete defFill_;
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

void App::start()
{
    MainWindow& main = mainWindow();
    // No book is open yet.
    main.ui().menu11->setEnabled(false);
    main.show();
}

void App::quit()
{
    QCoreApplication::quit();
}

void App::showAbout()
{
    mainWindow().showMinimized();
    AboutWindow& about = aboutWindow();
    about.show();
    about.raise();
    about.activateWindow();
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
