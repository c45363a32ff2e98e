// The main window: one entry of the open book in bound fields, the search
// panel, two telephone blocks and the menu bar of every command. It owns its
// controls: the commands reach it only as a MainForm.
#pragma once

#include "gui/commands/mainform.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QRadioButton;

namespace Ui {
class QelAddress;
}

namespace qel {

class BookFiles;
class Dialogs;
class HelpViewer;
class Preferences;
class ProgramWindows;
class DefaultFill;
class Dialer;
class EntryEditing;
class CopyAndLaunch;
class ContactsIn;
class PhoneTypes;
class SearchBrowse;

class MainWindow : public QMainWindow, public MainForm {
    Q_OBJECT
public:
    // What the window works with; all of it outlives the window.
    struct Services {
        BookSession& session;
        Preferences& preferences;
        Dialogs& dialogs;
        HelpViewer& help;
        ProgramWindows& windows;
        QString dataDir;  // qelhelp.html, windows/
        // Where the book dialogs start while no book is open; empty: the
        // current folder, always.
        QString booksDir{};
    };
    explicit MainWindow(const Services& services);
    ~MainWindow() override;

    // Option button index (0 Home, 1 Work, 2 Pager/Cellular) of number 1 or 2;
    // the layout names them RadioPhone1_0 .. RadioPhone2_2, "_i" for index i.
    QRadioButton* radioPhone(int number, int index) const;
    QString helpFile() const { return helpFile_; }

    // The commands, each given only what it needs.
    BookFiles& bookFiles() { return *bookFiles_; }
    EntryEditing& entries() { return *entries_; }
    SearchBrowse& search() { return *search_; }
    DefaultFill& defaultFill() { return *defaultFill_; }
    ContactsIn& contactsIn() { return *contactsIn_; }

    // Record display.
    void ShowAllFields();
    void ShowNoFields();
    void gotrecord();
    void Norecord();

    // Help. Throws HelpError when the viewer cannot serve the request.
    void Help(qint32 context) override;
    void HelpForceFile();
    void HelpGet(qint16 cmd, qint32 context);

    // Selects the option of a phone type as a click would; "index" -1 clears
    // the three options without running the click handling.
    void selectPhoneType(int number, int index);

    // The entry fields the user sees (the controls of the entry's table with a
    // focus code), in the table's order, as the display switches them.
    const std::vector<QWidget*>& entryFields() const { return entryFields_; }
    // The menu items that need an entry, in the order they are switched.
    const std::array<QAction*, 12>& entryMenus() const { return entryMenus_; }
    // The navigation bar's keys: first, previous, next, last.
    const std::array<QAction*, 4>& navigationKeys() const { return navigationKeys_; }

    // MainForm.
    QWidget* owner() override { return this; }
    QString text(Field field) const override;
    void setText(Field field, const QString& text) override;
    QWidget* focusTarget() const override;
    QString sortColumn() const override;
    QString searchPattern() const override;
    QString fileLine() const override;
    void showFileLine(const QString& path) override;
    void setDefaultBookPath(const QString& path) override;
    QString bookFolder() const override;
    void applyState(BookSession::State state) override;
    void disableAdding() override;
    void focusLastName() override;
    void focusCriteria() override;
    bool isBrowsing() const override;
    void showNavigationBar(bool shown) override;
    bool isDefaultFillEnabled() const override;
    void enableDial(int number, bool enabled) override;
    void showDialButtons(bool shown) override;
    void showUserProgramCaption() override;

signals:
    // An option button of a telephone block was chosen, by the user or by the
    // display of a stored code.
    void phoneTypeChosen(int number, int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void applyLook();
    void makeCommands();
    void wireCommands();
    void makeKeyboard();
    // The entry's fields with their phone types and the search box, all
    // together: with no entry to show, none of them is.
    void showFields(bool shown);
    void mirrorPhoneType(int number, const QString& code);
    bool isMenuShortcut(const QKeyEvent* key) const;
    // The focus code a control records when it gets the focus, if any.
    std::optional<int> focusCodeOf(const QObject* control) const;
    // Number 1 or 2 whose phone-type option this is, or 0.
    int phoneNumberOf(const QObject* control) const;
    QWidget* control(Field field) const;
    // Contacts files dropped anywhere on the window, its text boxes
    // included: true when the event was one and is taken.
    bool takeContactsDrop(QEvent* event);

    BookSession& session_;
    Preferences& prefs_;
    Dialogs& dialogs_;
    HelpViewer& help_;
    ProgramWindows& windows_;
    QString dataDir_;
    QString booksDir_;
    std::unique_ptr<Ui::QelAddress> ui_;
    QString helpFile_;
    std::vector<QWidget*> entryFields_;
    std::array<QAction*, 12> entryMenus_{};
    // First, previous, next and last entry from the keyboard, as the bar's
    // buttons; usable whenever the bar would be.
    std::array<QAction*, 4> navigationKeys_{};
    std::array<std::array<QRadioButton*, 3>, 2> radios_{};
    std::array<QWidget*, kFieldCount> controls_{};
    BookFiles* bookFiles_ = nullptr;
    EntryEditing* entries_ = nullptr;
    SearchBrowse* search_ = nullptr;
    DefaultFill* defaultFill_ = nullptr;
    PhoneTypes* phoneTypes_ = nullptr;
    CopyAndLaunch* copyAndLaunch_ = nullptr;
    Dialer* dialer_ = nullptr;
    ContactsIn* contactsIn_ = nullptr;
};

}  // namespace qel
