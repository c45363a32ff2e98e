// Typing a text into the editor just started: find its window, then type in
// small pieces with a progress window whose Cancel stops it. Large books take
// minutes, so the program keeps running meanwhile.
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
    enum class Outcome { Typed, Cancelled, Failed };

    // editor: the editor's name as the menu shows it ("Notepad").
    TypingSession(QWidget* window, const QString& title, const QString& editor, const QString& text,
                  qint64 pid, QObject* parent = nullptr);
    ~TypingSession() override;

    // How long the editor may take to show its window.
    void setWaitLimit(int milliseconds) { waitLimit_ = milliseconds; }
    // The keyboard map keeps the keys lent for characters it lacks this long
    // after the last keystroke, until the editor has surely read them.
    void setKeymapHold(int milliseconds) { keymapHold_ = milliseconds; }

    void start();
    void cancel();
    bool isRunning() const { return running_; }
    qint64 pid() const { return pid_; }
    QProgressDialog* progress() const { return progress_; }
    // Why it failed, for the record; the user sees the command's own message.
    QString failure() const { return failure_; }

signals:
    void ended(qel::TypingSession::Outcome outcome);
    // Each piece typed: characters typed so far.
    void typed(int done);

private:
    void lookForWindow();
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
    QString failure_;
    std::unique_ptr<KeystrokeSender> keys_;
    QPointer<QProgressDialog> progress_;
    QTimer poll_;
    QTimer pace_;
    QTimer deadline_;
};

}  // namespace qel
