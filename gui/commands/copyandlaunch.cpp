#include "gui/commands/copyandlaunch.h"

#include "core/text/booktext.h"

#include "core/book/booksession.h"
#include "core/prefs/preferences.h"
#include "gui/commands/mainform.h"
#include "gui/commands/savefailure.h"
#include "gui/widgets/busypointer.h"
#include "gui/widgets/dialogs.h"
#include "platform/keystrokes.h"
#include "platform/programstart.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <exception>
#include <functional>

namespace qel {

namespace {

const QChar kLF(10);
const QChar kCR(13);

QString selectedText(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->selectedText();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(field))
        return memo->textCursor().selection().toPlainText();
    return QString();
}

void removeSelection(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // Inserting nothing goes the way of an edit of the user's, through
        // the box's own checks; del() would take a character when nothing is
        // selected.
        if (line->hasSelectedText())
            line->insert(QString());
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) {
        QTextCursor cursor = memo->textCursor();
        if (cursor.hasSelection()) {
            cursor.removeSelectedText();
            memo->setTextCursor(cursor);
        }
    }
}

// The progress of a long copy: a box with Cancel once the copy has taken a
// while, modal to the main window, so nothing else moves the book meanwhile.
class CopyProgress {
public:
    CopyProgress(QWidget* owner, const QString& title, int delayMs) : owner_(owner), title_(title), delay_(delayMs)
    {
        clock_.start();
    }
    ~CopyProgress()
    {
        if (arrow_)
            QGuiApplication::restoreOverrideCursor();
        delete box_;
    }
    CopyProgress(const CopyProgress&) = delete;
    CopyProgress& operator=(const CopyProgress&) = delete;

    // False once the user has cancelled.
    bool operator()(qint64 done, qint64 total)
    {
        if (!box_ && clock_.elapsed() >= delay_) {
            box_ = new QProgressDialog(owner_);
            box_->setObjectName(QStringLiteral("CopyProgress"));
            box_->setWindowTitle(title_);
            box_->setLabelText(QStringLiteral("Copying the book..."));
            box_->setCancelButtonText(QStringLiteral("Cancel"));
            box_->setRange(0, 1000);
            box_->setMinimumDuration(0);
            box_->setAutoClose(false);
            box_->setAutoReset(false);
            box_->setWindowModality(Qt::WindowModal);
            box_->show();
            // Cancel is to be clicked: the pointer over the box is no hourglass.
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
            arrow_ = true;
        }
        if (!box_)
            return true;
        box_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
        QCoreApplication::processEvents();
        return box_ && !box_->wasCanceled();
    }

private:
    QWidget* owner_;
    QString title_;
    int delay_;
    QElapsedTimer clock_;
    QPointer<QProgressDialog> box_;
    bool arrow_ = false;
};

}  // namespace

CopyAndLaunch::CopyAndLaunch(BookSession& session, Preferences& prefs, Dialogs& dialogs, MainForm& form,
                             const QString& dataDir, QObject* parent)
    : QObject(parent),
      book_(session),
      prefs_(prefs),
      dialogs_(dialogs),
      form_(form),
      dataDir_(dataDir)
{
    setObjectName(QStringLiteral("CopyAndLaunch"));
}

void CopyAndLaunch::notice(const QString& title, const QString& text)
{
    dialogs_.notice(form_.owner(), title, text);
}

void CopyAndLaunch::stop(const QString& title, const QString& text)
{
    dialogs_.message(form_.owner(), BoxIcon::Stop, BoxButtons::Ok, title, text);
}

Entry CopyAndLaunch::shownEntry() const
{
    return book_.form().shownEntry();
}

// ---- Copying entries -------------------------------------------------------

void CopyAndLaunch::copySingleRecord()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(entryText(shownEntry(), kLF));
}

bool CopyAndLaunch::startAtFirstEntry(const QString& title)
{
    BookSession& session = book_;
    if (!session.view() || session.view()->count() == 0)
        return false;
    try {
        const BusyPointer busy;
        session.moveFirst();
    } catch (const EngineError& e) {
        // The entry stays as typed; nothing else has moved.
        tellSaveFailure(dialogs_, form_.owner(), book_, title,
                        QStringLiteral("The shown entry could not be saved, so nothing was copied: %1"), e);
        return false;
    }
    return true;
}

bool CopyAndLaunch::renderBook(QChar lineBreak, QString& text, const QString& title, const QString& laterFailure)
{
    if (!startAtFirstEntry(title))
        return false;
    // The rows are read straight from the book and rendered as the boxes
    // would show them: walking the boxes themselves through a large book
    // takes far too long. The window stays on the first entry.
    try {
        const BusyPointer busy;
        text += bookText(book_, lineBreak);
    } catch (const std::exception&) {
        stop(title, laterFailure);
        return false;
    }
    return true;
}

void CopyAndLaunch::copyAllToClipboard()
{
    const QString title = QStringLiteral("Helper: Copy to Clipboard");
    if (!startAtFirstEntry(title))
        return;
    // Built once, in UTF-8, the encoding the clipboard hands over: no copy
    // of a large book in another encoding is ever held beside it.
    std::optional<QByteArray> text;
    const BusyPointer busy;
    try {
        CopyProgress progress(form_.owner(), title, copyProgressDelay_);
        text = bookTextUtf8(book_, kLF, std::ref(progress));
    } catch (const std::exception& e) {
        notice(title, QStringLiteral("The book could not be copied: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // Cancelled: the clipboard keeps what it held.
    if (!text)
        return;
    // Only the text is set; this command does not empty the clipboard first.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), *text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void CopyAndLaunch::copyAllToWrite()
{
    copyAllToEditor({QStringLiteral("MSWrite"), QStringLiteral("write.exe"), QStringLiteral("Helper: Copy to MSWrite"),
                     QStringLiteral("Cannot Copy to MSWrite. Make sure WRITE.EXE is in the Windows directory.")});
}

void CopyAndLaunch::copyAllToNotepad()
{
    copyAllToEditor({QStringLiteral("Notepad"), QStringLiteral("NOTEPAD.exe"),
                     QStringLiteral("Helper: Copy to Notepad"),
                     QStringLiteral("Cannot Copy to Notepad. Make sure NOTEPAD.EXE is in the Windows directory.")});
}

void CopyAndLaunch::copyAllToEditor(const Editor& editor)
{
    if (session_ && session_->isRunning()) {
        notice(editor.title,
               QStringLiteral("The book is still being typed into an editor. "
                              "Wait until it is done, or cancel it, and try again."));
        return;
    }
    // Typing goes to an X display (on a Wayland desktop, Xwayland's): with
    // none, no editor is started, so none is left empty behind.
    const XDisplayState display = xDisplayState();
    if (display != XDisplayState::Answers) {
        const QString prefix = QStringLiteral("Cannot Copy to %1. Typing into an editor needs an X display, such as "
                                              "Xwayland, ")
                                   .arg(editor.name);
        stop(editor.title,
             display == XDisplayState::NotSet
                 ? prefix + QStringLiteral("and none is set (DISPLAY is empty).")
                 : prefix + QStringLiteral("and the display %1 does not answer.").arg(qEnvironmentVariable("DISPLAY")));
        return;
    }
    QString text;
    if (!renderBook(kCR, text, editor.title, editor.message))
        return;
    const StartResult started = startOnX11(windowsDirectory() + QLatin1Char('/') + editor.file);
    if (!started.started) {
        stop(editor.title, editor.message);
        return;
    }
    // The keystrokes go out after the command has returned, into the window
    // of the program just started.
    auto* session = new TypingSession(form_.owner(), editor.title, editor.name, text, started.pid, this);
    session->setWaitLimit(waitLimit_);
    session->setKeymapHold(keymapHold_);
    connect(session, &TypingSession::ended, this, [this, editor, session](TypingSession::Outcome outcome) {
        const QString cannot = QStringLiteral("Cannot Copy to %1. ").arg(editor.name);
        switch (outcome) {
        case TypingSession::Outcome::Typed:
        case TypingSession::Outcome::Cancelled: break;
        case TypingSession::Outcome::EditorEnded:
            // Its starter found no editor, or the editor gave up at once.
            stop(editor.title, editor.message);
            break;
        case TypingSession::Outcome::NoWindow:
            stop(editor.title,
                 cannot
                     + QStringLiteral("The editor is running, but it opened a window that cannot be typed into: "
                                      "none of its windows is on the X display. Nothing was typed."));
            break;
        case TypingSession::Outcome::NoFocus:
            notice(editor.title,
                   QStringLiteral("Nothing was typed into %1, because its window did not get the keyboard focus.")
                       .arg(editor.name));
            break;
        case TypingSession::Outcome::FocusLost:
            if (session->typedCount() == 0)
                notice(editor.title,
                       QStringLiteral("Nothing was typed into %1, because another window has the keyboard focus.")
                           .arg(editor.name));
            else
                notice(editor.title,
                       QStringLiteral("Typing into %1 stopped because another window has the keyboard "
                                      "focus. The rest of the book was not typed.")
                           .arg(editor.name));
            break;
        case TypingSession::Outcome::WindowGone:
            notice(editor.title,
                   QStringLiteral("Typing into %1 stopped because its window was closed. The rest "
                                  "of the book was not typed.")
                       .arg(editor.name));
            break;
        case TypingSession::Outcome::Failed: stop(editor.title, cannot + session->failure()); break;
        }
    });
    session_ = session;
    emit typingStarted(session);
    session->start();
}

// ---- Edit menu ---------------------------------------------------------------

QWidget* CopyAndLaunch::focusTarget() const
{
    return form_.focusTarget();
}

void CopyAndLaunch::editCopy()
{
    QWidget* target = focusTarget();
    if (!target)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(selectedText(target));
}

void CopyAndLaunch::editCut()
{
    QWidget* target = focusTarget();
    if (!target)
        return;
    editCopy();
    removeSelection(target);
}

void CopyAndLaunch::editPaste()
{
    QWidget* target = focusTarget();
    if (!target)
        return;
    // The user's paste: the box's typing limit applies, as to a paste of its
    // own.
    const QString text = QGuiApplication::clipboard()->text();
    if (auto* line = qobject_cast<QLineEdit*>(target)) {
        line->insert(text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(target)) {
        if (text.isEmpty())
            removeSelection(memo);
        else
            memo->paste();
    }
}

// ---- Launchers and help --------------------------------------------------------

QString CopyAndLaunch::windowsDirectory() const
{
    return dataDir_ + QStringLiteral("/windows");
}

void CopyAndLaunch::startManager(const QString& file, const QString& title, const QString& message)
{
    // A starter that finds no program to become ends at once with an error:
    // that is a failed start too, told a moment later.
    const auto failed = [this, title, message] { stop(title, message); };
    if (!startWatched(windowsDirectory() + QLatin1Char('/') + file, startGrace_, this, failed).started)
        failed();
}

void CopyAndLaunch::bringUpProgramManager()
{
    startManager(QStringLiteral("progman.exe"), QStringLiteral("Start Program Manager"),
                 QStringLiteral("Error: Cannot Find Program Manager."));
}

void CopyAndLaunch::bringUpFileManager()
{
    startManager(QStringLiteral("winfile.exe"), QStringLiteral("Start File Manager"),
                 QStringLiteral("Error: Make sure WINFILE.EXE is in the Windows directory."));
}

void CopyAndLaunch::bringUpUserProgram()
{
    const QString title = QStringLiteral("Bring Up...");
    const QString path = prefs_.value(FPat);
    if (path.isEmpty()) {
        notice(title, QStringLiteral("Please Specify a Path"));
        return;
    }
    if (!startCommandLine(path).started)
        notice(title, QStringLiteral("Program Path is Invalid"));
}

void CopyAndLaunch::help()
{
    try {
        form_.Help(0);
    } catch (const std::exception&) {
        stop(QStringLiteral("Help"), QStringLiteral("Error: Cannot Find Help File."));
    }
}

}  // namespace qel
