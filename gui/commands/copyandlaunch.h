// The copying and starting commands of the main window: the entry and the
// whole book as text (to the clipboard or typed into an editor), the Edit
// menu, "Bring Up..." and "Help...".
#pragma once

#include "core/text/entrytext.h"
#include "gui/commands/typingsession.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace qel {

class BookSession;
class Dialogs;
class MainForm;
class Preferences;

class CopyAndLaunch : public QObject {
    Q_OBJECT
public:
    CopyAndLaunch(BookSession& session, Preferences& prefs, Dialogs& dialogs, MainForm& form, const QString& dataDir,
                  QObject* parent = nullptr);

    // The entry as the main window shows it now, typed changes included.
    Entry shownEntry() const;

    // Helpers menu.
    void copySingleRecord();
    void copyAllToClipboard();
    void copyAllToWrite();
    void copyAllToNotepad();
    void help();

    // Edit menu: on the field that last had the focus.
    void editCopy();
    void editCut();
    void editPaste();

    // "Bring Up...".
    void bringUpProgramManager();
    void bringUpFileManager();
    void bringUpUserProgram();

    // The folder that holds the system programs: windows/ in the program
    // directory.
    QString windowsDirectory() const;
    // The field that focus code names, or nothing.
    QWidget* focusTarget() const;

    // For a slow editor, and for tests.
    void setWindowWaitLimit(int milliseconds) { waitLimit_ = milliseconds; }
    void setKeymapHold(int milliseconds) { keymapHold_ = milliseconds; }
    // How long a started manager is watched for a failure of its starter.
    void setStartGrace(int milliseconds) { startGrace_ = milliseconds; }
    // How long a copy to the clipboard runs before it shows its progress.
    void setCopyProgressDelay(int milliseconds) { copyProgressDelay_ = milliseconds; }
    TypingSession* typingSession() const { return session_; }

signals:
    // A typing session began; it reports its own end.
    void typingStarted(qel::TypingSession* session);

private:
    struct Editor {
        QString name;  // as the menu shows it
        QString file;  // in the Windows directory
        QString title;  // of its boxes
        QString message;  // when it fails
    };
    void copyAllToEditor(const Editor& editor);
    // Moves to the first entry, which saves the shown one; false (its failure
    // told) when that fails or there is no entry.
    bool startAtFirstEntry(const QString& title);
    void startManager(const QString& file, const QString& title, const QString& message);
    // Renders every entry of the book view from its first row to its end,
    // after moving to the first entry (which saves the shown one). A failure
    // shows its box and gives false: that of the first move (saving the
    // shown entry) in plain words, a later one as laterFailure.
    bool renderBook(QChar lineBreak, QString& text, const QString& title, const QString& laterFailure);
    void notice(const QString& title, const QString& text);
    void stop(const QString& title, const QString& text);

    BookSession& book_;
    Preferences& prefs_;
    Dialogs& dialogs_;
    MainForm& form_;
    QString dataDir_;  // holds windows/
    QPointer<TypingSession> session_;
    int waitLimit_ = 30000;
    int copyProgressDelay_ = 1000;
    int keymapHold_ = 10000;
    int startGrace_ = 2000;
};

}  // namespace qel
