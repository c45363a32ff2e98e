// The Dial buttons of the main window.
#pragma once

#include <QObject>

namespace qel {

class Dialogs;
class MainForm;
class Preferences;
class WindowFactory;

// Prepares the calls of the two Dial buttons for the dialer window, which
// comes from windows, made on its first showing.
class Dialer : public QObject {
    Q_OBJECT
public:
    Dialer(Preferences& prefs, Dialogs& dialogs, MainForm& form, WindowFactory& windows, QObject* parent = nullptr);

    // Dial button of number 1 or 2: the dial string goes to the dialer window
    // and the main window is minimised meanwhile. A number without a digit
    // is refused with a message and nothing is shown.
    void prepareCall(int number);

private:
    Preferences& prefs_;
    Dialogs& dialogs_;
    MainForm& form_;
    WindowFactory& windows_;
};

}  // namespace qel
