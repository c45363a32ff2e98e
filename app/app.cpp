#include "app/app.h"

#include "app/aboutwindow.h"
#include "app/mainwindow.h"

#include <QApplication>
#include <QFont>

namespace qel {

App::App(const Services& services) : services_(services) {}

App::~App()
{
    delete about_;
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

void App::start()
{
    mainWindow().show();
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
