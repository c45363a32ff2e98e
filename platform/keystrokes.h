// Keystrokes typed into the window of another program, found by its process
// id and given the keyboard focus; typed as the keyboard types (XTEST), which
// every toolkit takes, while the caller checks before each piece that the
// focus is still there. X11 through libxdo and XTEST.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

namespace qel {

class KeystrokeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether there is an X display to type into: DISPLAY names one and it
// takes a connection. On a Wayland desktop that is Xwayland's.
enum class XDisplayState {
    Answers,
    NotSet,
    Silent  // named, but nothing answers there
};
XDisplayState xDisplayState();

class KeystrokeSender {
public:
    // Connects to the X display. Throws KeystrokeError when there is none.
    KeystrokeSender();
    // Gives the keyboard map back the keys it lent, and disconnects.
    ~KeystrokeSender();
    KeystrokeSender(const KeystrokeSender&) = delete;
    KeystrokeSender& operator=(const KeystrokeSender&) = delete;

    // A window on screen that belongs to one of these processes; 0 while
    // there is none.
    unsigned long findWindow(const QList<qint64>& pids);
    // False once the window has gone.
    bool windowExists(unsigned long window);

    // Asks for the keyboard focus for the window: through the window manager
    // when there is one, else from the X server itself. The focus may come
    // a moment later, or never: see focusedProcess().
    void giveFocus(unsigned long window);
    // The process whose window has the keyboard focus now; 0 when no window
    // has it or its process cannot be told.
    qint64 focusedProcess();

    // Gets ready to type text: the characters that no key of the keyboard
    // map gives are bound to spare keys, the most frequent first, so that
    // the other program has read the new map long before their first press.
    void prepare(const QString& text);

    // Types the beginning of text into the window that has the keyboard
    // focus, whichever it is: check focusedProcess() first. A line feed, a
    // carriage return or the pair of them is one press of Enter. Gives how
    // many of text's UTF-16 units it typed: fewer than all when a character
    // needs a key that must first be bound, or be freed from a character
    // pressed a moment ago (and, when the program answers pings, not yet
    // read by it); then call again after pause() milliseconds with the
    // rest. Returns once the X server has delivered the keys. Throws
    // KeystrokeError when they could not be sent.
    int type(const QString& text);
    int pause() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qel
