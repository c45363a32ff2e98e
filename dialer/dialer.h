// The Dial buttons of the main window and the dialer window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace qel {

class DialerWindow;
class Dialogs;
class MainForm;
class Preferences;

// Owns the dialer window, made on its first showing, and prepares the calls
// of the two Dial buttons.
class Dialer : public QObject {
    Q_OBJECT
public:
    Dialer(Preferences& prefs, Dialogs& dialogs, MainForm& form, const QString& programDir, QObject* parent = nullptr);
    ~Dialer() override;

    DialerWindow& dialerWindow();
    bool hasDialerWindow() const { return !dialer_.isNull(); }

    // Dial button of number 1 or 2: the dial string goes to the dialer window
    // and the main window is minimised meanwhile.
    void prepareCall(int number);

private:
    Preferences& prefs_;
    Dialogs& dialogs_;
    MainForm& form_;
    QString programDir_;
    QPointer<DialerWindow> dialer_;
};

}  // namespace qel
