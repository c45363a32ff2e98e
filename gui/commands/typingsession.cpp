#include "gui/commands/typingsession.h"

#include "gui/widgets/dialogs.h"
#include "platform/keystrokes.h"
#include "platform/programstart.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

namespace qel {

namespace {
// Small pieces keep the progress window and its Cancel button answering.
constexpr int kPiece = 32;
constexpr int kPollInterval = 100;
constexpr int kFocusPollInterval = 20;
constexpr int kFocusLimit = 5000;
}  // namespace

TypingSession::TypingSession(QWidget* window, const QString& title, const QString& editor, const QString& text,
                             qint64 pid, QObject* parent)
    : QObject(parent),
      window_(window),
      title_(title),
      editor_(editor),
      text_(text),
      pid_(pid)
{
    poll_.setInterval(kPollInterval);
    connect(&poll_, &QTimer::timeout, this, &TypingSession::lookForWindow);
    focusPoll_.setInterval(kFocusPollInterval);
    connect(&focusPoll_, &QTimer::timeout, this, &TypingSession::waitForFocus);
    pace_.setInterval(0);
    connect(&pace_, &QTimer::timeout, this, &TypingSession::typeNext);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (!target_)
            finish(Outcome::NoWindow, QStringLiteral("%1 showed no window on the X display in time.").arg(editor_));
        else if (focusPoll_.isActive())
            finish(Outcome::NoFocus, QStringLiteral("%1 did not get the keyboard focus in time.").arg(editor_));
    });
}

TypingSession::~TypingSession()
{
    delete progress_;
}

void TypingSession::start()
{
    running_ = true;
    try {
        keys_ = std::make_unique<KeystrokeSender>();
    } catch (const KeystrokeError& e) {
        finish(Outcome::Failed, QString::fromUtf8(e.what()));
        return;
    }
    progress_ = new QProgressDialog(window_);
    progress_->setObjectName(QStringLiteral("TypingProgress"));
    progress_->setWindowTitle(title_);
    progress_->setMinimumWidth(titleBarWidth(title_));
    progress_->setLabelText(QStringLiteral("Waiting for %1 to open...").arg(editor_));
    progress_->setCancelButtonText(QStringLiteral("Cancel"));
    progress_->setRange(0, int(text_.size()));
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(0);
    progress_->setWindowModality(Qt::WindowModal);
    // The editor is to have the focus, not this window.
    progress_->setAttribute(Qt::WA_ShowWithoutActivating);

    // Were the focus to come here in the middle of a piece, the space or the
    // Enter meant for the editor would press Cancel: the button never holds
    // the focus. The mouse and Escape reach it.
    if (auto* button = progress_->findChild<QPushButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    connect(progress_, &QProgressDialog::canceled, this, &TypingSession::cancel);
    progress_->setValue(0);
    progress_->show();
    deadline_.start(waitLimit_);
    poll_.start();
    lookForWindow();
}

void TypingSession::cancel()
{
    if (running_)
        finish(Outcome::Cancelled);
}

void TypingSession::lookForWindow()
{
    if (!running_ || target_)
        return;
    const QList<qint64> family = processFamily(pid_);
    if (family.isEmpty()) {
        finish(Outcome::EditorEnded, QStringLiteral("%1 ended before it showed a window.").arg(editor_));
        return;
    }
    try {
        target_ = keys_->findWindow(family);
        if (!target_)
            return;
        poll_.stop();
        family_ = family;
        keys_->prepare(text_);
        keys_->giveFocus(target_);
    } catch (const KeystrokeError& e) {
        finish(Outcome::Failed, QString::fromUtf8(e.what()));
        return;
    }
    deadline_.start(std::min(waitLimit_, kFocusLimit));
    focusPoll_.start();
    waitForFocus();
}

void TypingSession::waitForFocus()
{
    if (!running_ || focus() != Focus::Editor)
        return;
    focusPoll_.stop();
    deadline_.stop();
    if (progress_)
        progress_->setLabelText(QStringLiteral("Typing the book into %1...").arg(editor_));
    pace_.start();
}

TypingSession::Focus TypingSession::focus()
{
    const qint64 pid = keys_->focusedProcess();
    if (pid > 0 && family_.contains(pid))
        return Focus::Editor;
    if (pid > 0 && pid == QCoreApplication::applicationPid())
        return Focus::Ours;
    // No X window has the focus while a Wayland window has it: this
    // program's own, when it runs as a Wayland client, or another's.
    if (pid == 0 && QGuiApplication::applicationState() == Qt::ApplicationActive)
        return Focus::Ours;
    // The editor may have started a process of its own for the window.
    family_ = processFamily(pid_);
    return pid > 0 && family_.contains(pid) ? Focus::Editor : Focus::Other;
}

void TypingSession::typeNext()
{
    if (!running_)
        return;
    switch (focus()) {
    case Focus::Editor: pace_.setInterval(0); break;
    case Focus::Ours:
        // Not into this program's own windows either: wait, without spinning.
        pace_.setInterval(kPollInterval);
        return;
    case Focus::Other:
        if (!keys_->windowExists(target_))
            finish(Outcome::WindowGone, QStringLiteral("The window of %1 has gone.").arg(editor_));
        else
            finish(Outcome::FocusLost, QStringLiteral("Another window took the keyboard focus from %1.").arg(editor_));
        return;
    }
    int length = std::min<int>(kPiece, int(text_.size()) - done_);
    // A character outside the basic plane is two halves; they go together.
    // So is a CR LF pair: it is one Enter.
    if (length > 0 && done_ + length < text_.size()) {
        const QChar last = text_.at(done_ + length - 1);
        const QChar next = text_.at(done_ + length);
        if (last.isHighSurrogate() || (last == QLatin1Char('\r') && next == QLatin1Char('\n')))
            ++length;
    }
    int typed = 0;
    try {
        typed = keys_->type(text_.mid(done_, length));
    } catch (const KeystrokeError& e) {
        finish(Outcome::Failed, QString::fromUtf8(e.what()));
        return;
    }
    // Fewer than all when a key for a character must be bound first: the
    // rest follows after the pause the keys ask for.
    pace_.setInterval(keys_->pause());
    if (typed == 0)
        return;
    done_ += typed;
    if (progress_)
        progress_->setValue(done_);
    emit this->typed(done_);
    if (done_ >= text_.size())
        finish(Outcome::Typed);
}

void TypingSession::finish(Outcome outcome, const QString& failure)
{
    if (!running_)
        return;
    running_ = false;
    failure_ = failure;
    poll_.stop();
    focusPoll_.stop();
    pace_.stop();
    deadline_.stop();
    if (progress_) {
        progress_->hide();
        progress_->deleteLater();
    }
    // The lent keys go back once the editor has had time to read the last
    // keystrokes; the session ends with them.
    QTimer::singleShot(keys_ ? keymapHold_ : 0, this, &QObject::deleteLater);
    emit ended(outcome);
}

}  // namespace qel
