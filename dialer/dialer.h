// The Dial buttons of the main window and the dialer window.
#pragma once

#include <QObject>
#include <QPointer>

namespace qel {

class DialerWindow;
class MainWindow;

// Owns the dialer window, made on its first showing, and prepares the calls
// of the two Dial buttons.
class Dialer : public QObject {
    Q_OBJECT
public:
    explicit Dialer(MainWindow& window);
    ~Dialer() override;

    DialerWindow& dialerWindow();
    bool hasDialerWindow() const { return !dialer_.isNull(); }

    // Dial button of number 1 or 2: the dial string goes to the dialer window
    // and the main window is minimised meanwhile.
    void prepareCall(int number);

private:
    MainWindow& window_;
    QPointer<DialerWindow> dialer_;
};

// Connects the Dial buttons.
void attachDialer(MainWindow& window);

}  // namespace qel
