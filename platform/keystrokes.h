// Keystrokes typed into the window of another program, found by its process
// id; never into whatever window happens to be active. X11 through libxdo.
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

    // Gets ready to type text: characters that no key of the keyboard map
    // gives are bound to spare keys first, because a key bound only for the
    // moment of its press reaches the other program too late and is lost.
    // Once, before the first type().
    void prepare(const QString& text);

    // Types text into the window. A line feed, a carriage return or the pair
    // of them is one press of Enter. Throws KeystrokeError when the window
    // has gone or the keys could not be sent.
    void type(unsigned long window, const QString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qel
