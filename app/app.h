// The program: its platform services and its windows, each created on its
// first reference.
#pragma once

#include "core/book/booksession.h"
#include "core/prefs/preferences.h"
#include "gui/windows/programwindows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIcon;

namespace qel {

class AboutWindow;
class DefFillWindow;
class DialerWindow;
class Dialogs;
class HelpViewer;
class MainForm;
class MainWindow;
class PrefsWindow;
class StartUpWindow;

class App : public QObject, public ProgramWindows {
    Q_OBJECT
public:
    struct Services {
        Dialogs* dialogs = nullptr;
        HelpViewer* help = nullptr;
        QString programDir;  // qel20.pre, devices/
        QString dataDir{};  // qelhelp.html, windows/; the program folder when empty
        // Where the book dialogs start while no book is open; the current
        // folder (the program folder) when empty.
        QString booksDir{};
    };
    explicit App(const Services& services);
    ~App() override;

    Dialogs& dialogs() { return *services_.dialogs; }
    HelpViewer& help() { return *services_.help; }
    const QString& programDir() const { return services_.programDir; }
    // The open book and its current entry.
    BookSession& session() { return session_; }
    // The settings of the run.
    Preferences& preferences() { return preferences_; }
    const QString& dataDir() const { return services_.dataDir.isEmpty() ? services_.programDir : services_.dataDir; }

    // The windows, each made on its first reference.
    MainWindow& mainWindow() override;
    MainForm& mainForm() override;
    AboutWindow& aboutWindow();
    bool hasAboutWindow() const { return !about_.isNull(); }
    DefFillWindow& defFillWindow();
    bool hasDefFillWindow() const { return !defFill_.isNull(); }
    DialerWindow& dialerWindow();
    bool hasDialerWindow() const { return !dialer_.isNull(); }
    PrefsWindow& prefsWindow() override;
    StartUpWindow& startUpWindow();
    DialerView& dialerView() override;
    DefaultFillView& defaultFillView() override;

    // Begins the run with the start-up window, in the program folder as the
    // current folder; contacts files given to the program are imported once
    // the main window has taken over.
    void start(const QStringList& contactFiles = {});
    // Ends the run at once.
    void quit() override;

public slots:
    void showAbout() override;
    // Leaving a secondary window that minimised the main window.
    void restoreMainWindow();

private:
    Services services_;
    BookSession session_;
    Preferences preferences_;
    std::unique_ptr<MainWindow> main_;
    QPointer<AboutWindow> about_;
    QPointer<DefFillWindow> defFill_;
    QPointer<DialerWindow> dialer_;
    std::unique_ptr<PrefsWindow> prefs_;
    std::unique_ptr<StartUpWindow> startUp_;
};

// The program's icon, at the sizes of its installed icons.
QIcon programIcon();

// Applies the program's default font: Liberation Sans 8 pt.
void useProgramFont();

}  // namespace qel
