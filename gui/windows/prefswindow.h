// "QelAddress Preferences": shows the eleven settings of the run and edits
// them; every edit goes straight into the Preferences, which the rest of the
// program reads.
#pragma once

#include "core/prefs/settings.h"

#include <QWidget>

#include <memory>

class QLineEdit;

namespace Ui {
class Prefs;
}

namespace qel {

class Dialogs;
class Preferences;
class ProgramWindows;

class PrefsWindow : public QWidget {
    Q_OBJECT
public:
    PrefsWindow(Preferences& prefs, Dialogs& dialogs, ProgramWindows& windows);
    ~PrefsWindow() override;

    // Shows the window for editing; the main window is disabled meanwhile.
    void showForEditing();
    // "Save Changes": checks, writes the file, applies, hides. False when a
    // check or the write stopped it (the window then stays open).
    bool saveChanges();
    void chooseDefaultBook();
    void chooseBringUpProgram();

    // Fills the eleven fields; each goes into the Preferences as an edit does.
    void setSettings(const Settings& settings);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void leave();
    void startModeChanged(const QString& mode);
    // The field that shows a setting; the layout names it after the setting.
    QLineEdit* field(Setting setting) const;
    Preferences& prefs_;
    Dialogs& dialogs_;
    ProgramWindows& windows_;
    std::unique_ptr<Ui::Prefs> ui_;
};

}  // namespace qel
