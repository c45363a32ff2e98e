// What the windows ask of the program that owns them: the other windows,
// each made on its first reference, and the end of the run.
#pragma once

#include "gui/commands/windowfactory.h"

namespace qel {

class MainForm;
class MainWindow;
class PrefsWindow;

class ProgramWindows : public WindowFactory {
public:
    virtual MainWindow& mainWindow() = 0;
    // The main window as the commands and the other windows see it.
    virtual MainForm& mainForm() = 0;
    virtual PrefsWindow& prefsWindow() = 0;
    // Minimises the main window and shows the About window.
    virtual void showAbout() = 0;
    // Ends the run at once.
    virtual void quit() = 0;
};

}  // namespace qel
