// The start-up window: shown while the preferences are read and the default
// book is opened; "Cool!" hands over to the main window. On a first run it
// first asks, in the Personalize window, for the owner's name.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class Personalize;
class StartUp;
}  // namespace Ui

namespace qel {

class Dialogs;
class Preferences;
class ProgramWindows;

class PersonalizeWindow : public QWidget {
    Q_OBJECT
public:
    explicit PersonalizeWindow(QWidget* parent = nullptr);
    ~PersonalizeWindow() override;

signals:
    void confirmed(const QString& name);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::Personalize> ui_;
};

class StartUpWindow : public QWidget {
    Q_OBJECT
public:
    StartUpWindow(Preferences& prefs, Dialogs& dialogs, ProgramWindows& windows);
    ~StartUpWindow() override;
    // The first-run window, while there is one.
    PersonalizeWindow* personalize() const { return personalize_; }

    // The start-up sequence: runs once, when the program begins.
    void run();
    // "Cool!": the main window takes over.
    void cool();

signals:
    // The main window has taken over.
    void handedOver();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void firstRun();
    void personalized(const QString& name);
    Preferences& prefs_;
    Dialogs& dialogs_;
    ProgramWindows& windows_;
    std::unique_ptr<Ui::StartUp> ui_;
    PersonalizeWindow* personalize_ = nullptr;
};

}  // namespace qel
