// "QelAddress Preferences": shows the eleven settings of the run and edits
// them; every edit goes straight into the Preferences, which the rest of the
// program reads.
#pragma once

#include "prefs/settings.h"
#include "ui_prefs.h"

#include <QWidget>

namespace qel {

class App;

class PrefsWindow : public QWidget {
    Q_OBJECT
public:
    explicit PrefsWindow(App& app);
    Ui::Prefs& ui() { return ui_; }

    // Shows the window for editing; the main window is disabled meanwhile.
    void showForEditing();
    // "Save Changes": checks, writes the file, applies, hides. False when a
    // check or the write stopped it (the window then stays open).
    bool saveChanges();
    void chooseDefaultBook();
    void chooseBringUpProgram();

    // The eleven field texts in file order, and filling them.
    Settings settings() const;
    void setSettings(const Settings& settings);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void leave();
    void startModeChanged(const QString& mode);
    App& app_;
    Ui::Prefs ui_;
};

}  // namespace qel
