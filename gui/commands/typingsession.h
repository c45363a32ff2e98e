// Typing a text into the editor just started: find its window, give it the
// keyboard focus, then type in small pieces with a progress window whose
// Cancel stops it. Large books take minutes, so the program keeps running
// meanwhile. The keys go wherever the focus is, so before every piece the
// focus must still be on a window of the editor: when another program takes
// it, typing stops at once; while one of this program's own windows has it
// (the progress window, for its Cancel), typing waits.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QTimer>

#include <memory>

class QWidget;

namespace qel {

class KeystrokeSender;

class TypingSession : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Typed,
        Cancelled,
        Failed,  // the keys could not be sent: failure() says why
        EditorEnded,  // the editor, or its starter, ended before it showed a window
        NoWindow,  // the editor runs, but shows no window on the X display
        NoFocus,  // its window never got the keyboard focus; nothing was typed
        FocusLost,  // another program's window took the keyboard focus
        WindowGone  // the editor's window closed while the book was typed
    };

    // editor: the editor's name as the menu shows it ("Notepad").
    TypingSession(QWidget* window, const QString& title, const QString& editor, const QString& text, qint64 pid,
                  QObject* parent = nullptr);
    ~TypingSession() override;

    // How long the editor may take to show its window, and then to take the
    // keyboard focus.
    void setWaitLimit(int milliseconds) { waitLimit_ = milliseconds; }
    // The keyboard map keeps the keys lent for characters it lacks this long
    // after the last keystroke, until the editor has surely read them.
    void setKeymapHold(int milliseconds) { keymapHold_ = milliseconds; }

    void start();
    void cancel();
    bool isRunning() const { return running_; }
    qint64 pid() const { return pid_; }
    // Characters typed so far.
    int typedCount() const { return done_; }
    QProgressDialog* progress() const { return progress_; }
    // Why it failed, for the record; the user sees the command's own message.
    QString failure() const { return failure_; }

signals:
    void ended(qel::TypingSession::Outcome outcome);
    // Each piece typed: characters typed so far.
    void typed(int done);

private:
    void lookForWindow();
    void waitForFocus();
    // Whose window has the focus: the editor's, this program's, or another's.
    enum class Focus {
        Editor,
        Ours,
        Other
    };
    Focus focus();
    void typeNext();
    void finish(Outcome outcome, const QString& failure = {});

    QPointer<QWidget> window_;
    QString title_;
    QString editor_;
    QString text_;
    qint64 pid_;
    int waitLimit_ = 30000;
    int keymapHold_ = 10000;
    int done_ = 0;
    bool running_ = false;
    unsigned long target_ = 0;
    QList<qint64> family_;  // the editor's processes, as last seen
    QString failure_;
    std::unique_ptr<KeystrokeSender> keys_;
    QPointer<QProgressDialog> progress_;
    QTimer poll_;
    QTimer focusPoll_;
    QTimer pace_;
    QTimer deadline_;
};

}  // namespace qel
