/*
 * Shows the run's settings in text boxes and writes every edit straight into the preferences, so a
 * change holds for the run before it is saved. Two option buttons and the start mode field drive
 * each other through their signals. The window disables the main window while it is shown, and
 * leaving hides it instead of destroying it, so the fields live on. Saving runs a chain of checks
 * that can correct fields or stop, and only when all pass are the preferences stored.
 */
#include "gui/windows/prefswindow.h"

#include "core/prefs/preferences.h"
#include "gui/widgets/accessibility.h"
#include "gui/windows/programwindows.h"

#include "core/prefs/settings.h"
#include "gui/commands/bookfiles.h"
#include "gui/commands/mainform.h"
#include "gui/widgets/boundfields.h"
#include "gui/widgets/dialogs.h"
#include "gui/widgets/optiongroup.h"
#include "gui/widgets/windowplace.h"
#include "ui_prefs.h"

#include <QCloseEvent>

namespace qel {

namespace {

// Matched as exact text, so "09600" is refused. "0", for no modem, is not in the list because
// saveChanges handles it first.
const QStringList kBaudRates = {QStringLiteral("300"),  QStringLiteral("1200"), QStringLiteral("2400"),
                                QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200")};

// Only the bare digits 1 to 4 name a port; "N", an empty text or "COM1" all count as none.
bool isPort(const QString& comm)
{
    return comm == QLatin1String("1") || comm == QLatin1String("2") || comm == QLatin1String("3")
        || comm == QLatin1String("4");
}

}  // namespace

PrefsWindow::PrefsWindow(Preferences& prefs, Dialogs& dialogs, ProgramWindows& windows)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      prefs_(prefs),
      dialogs_(dialogs),
      windows_(windows),
      ui_(std::make_unique<Ui::Prefs>())
{
    qel::setAccessibleRole(this, QAccessible::Dialog);
    ui_->setupUi(this);
    setFixedSize(size());
    // Integer division gives 71 and 47.
    move(1065 / 15, 705 / 15);
    fillBackground(this, QColor(192, 192, 192));

    // The two options and the hidden start mode always agree.
    connect(ui_->OptUseDef_0, &QRadioButton::toggled, this, [this](bool on) {
        // Switching options emits toggled for both buttons; only the one turned on may write its
        // mode.
        if (on)
            ui_->FStart->setText(QStringLiteral("1"));
    });
    connect(ui_->OptUseDef_1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ui_->FStart->setText(QStringLiteral("2"));
    });
    // The loop ends by itself: an option writes the mode, this handler runs and finds that option
    // already checked.
    connect(ui_->FStart, &QLineEdit::textChanged, this, &PrefsWindow::startModeChanged);
    startModeChanged(ui_->FStart->text());
    new OptionGroup({ui_->OptUseDef_0, ui_->OptUseDef_1}, this);

    // The fields show the settings of the run and edit them as they are
    // typed: what a closed window leaves in them is what the run uses.
    setSettings(prefs_.values());
    // Connected only after the fields are loaded, so loading does not write back into the
    // preferences.
    for (int i = 0; i < kSettingCount; ++i) {
        QLineEdit* box = field(Setting(i));
        // The field's text, not the signal's: a handler before this one may
        // have changed it again meanwhile (the start mode does).
        connect(box, &QLineEdit::textChanged, this, [this, i, box] { prefs_.setValue(Setting(i), box->text()); });
    }
    // Changes made elsewhere reach the fields here. A box that already holds the value is left
    // alone, so typing is not disturbed by its own edit.
    connect(&prefs_, &Preferences::changed, this, [this] {
        for (int i = 0; i < kSettingCount; ++i) {
            QLineEdit* box = field(Setting(i));
            if (box->text() != prefs_.value(Setting(i)))
                setFieldText(box, prefs_.value(Setting(i)));
        }
    });

    connect(ui_->SetDefBut, &QPushButton::clicked, this, &PrefsWindow::chooseDefaultBook);
    connect(ui_->CustBut, &QPushButton::clicked, this, &PrefsWindow::chooseBringUpProgram);
    connect(ui_->MakeDefBut, &QPushButton::clicked, this, &PrefsWindow::saveChanges);
}

PrefsWindow::~PrefsWindow() = default;

// Any mode but "1", an empty one included, selects the second option. If "3" arrives while the
// first is selected, the second gets checked and its handler rewrites the field to "2".
void PrefsWindow::startModeChanged(const QString& mode)
{
    // Selecting an option runs its click, which writes its own mode; the
    // option already selected is no click, so a loaded "3" stays "3".
    QRadioButton* selected = mode == QLatin1String("1") ? ui_->OptUseDef_0 : ui_->OptUseDef_1;
    if (!selected->isChecked())
        selected->setChecked(true);  // the other one clears itself
}

// Disabling the main window makes this one act as modal; each way out must go through leave(), or
// the main window stays disabled.
void PrefsWindow::showForEditing()
{
    QWidget* main = windows_.mainForm().owner();
    main->setEnabled(false);
    showAbove(this, main);
}

void PrefsWindow::leave()
{
    // Enabled before this window hides, so that the main window can become active again.
    windows_.mainForm().owner()->setEnabled(true);
    hide();
}

void PrefsWindow::closeEvent(QCloseEvent* event)
{
    // Closed from outside: leave without saving, but keep the fields, which
    // are the settings of this run.
    event->ignore();
    leave();
}

void PrefsWindow::chooseDefaultBook()
{
    const FileAnswer answer = dialogs_.openFile(
        this, bookFileRequest(QStringLiteral("Select Default Book"), windows_.mainForm().bookFolder()));
    if (answer.kind == FileAnswer::Chosen) {
        ui_->FFile->setText(answer.path);
        return;
    }
    // Any answer but a chosen file drops the earlier book too. Mode "1" selects the first option,
    // so saveChanges will not ask for the missing file.
    ui_->FFile->setText(QString());
    ui_->FStart->setText(QStringLiteral("1"));
    dialogs_.notice(this, QStringLiteral("Select Default File"), QStringLiteral("No Book Selected"));
}

void PrefsWindow::chooseBringUpProgram()
{
    // A program's name keeps its own extension: no book extension is added.
    // Programs here seldom end in .exe, so every file can be shown as well.
    const FileRequest request{QStringLiteral("Select 'Bring Up' Program"), QStringLiteral("*.exe"),
                              QStringLiteral("Program Files (*.exe)|*.exe|All Files (*)|*|"), QString()};
    const FileAnswer answer = dialogs_.openFile(this, request);
    if (answer.kind == FileAnswer::Chosen) {
        // Only the path is set here; the program's name stays as it was.
        ui_->FPat->setText(answer.path);
        return;
    }
    dialogs_.notice(this, QStringLiteral("Default Bring Up"),
                    QStringLiteral("Cannot Select File, If Its Running, Shut it Down and Reselect."));
    ui_->FProgram->setText(kNoProgramName);
    ui_->FPat->setText(QString());
}

// Returns true only once the preferences are stored and the window has been left. Corrections made
// on the way reach the preferences through the fields' signals, so they stay in force for the run
// even when this returns false.
bool PrefsWindow::saveChanges()
{
    Dialogs& dialogs = dialogs_;
    auto ask = [&](const QString& title, const QString& text) {
        return dialogs.message(this, BoxIcon::Question, BoxButtons::YesNo, title, text) == BoxAnswer::Yes;
    };
    auto tell = [&](const QString& title, const QString& text) { dialogs.notice(this, title, text); };
    const QString modem = QStringLiteral("Modem Settings");

    if (ui_->FBaud->text().isEmpty()) {
        if (ask(modem, QStringLiteral("Modem Baud Rate Cannot be Left Blank, Use Default?")))
            ui_->FBaud->setText(QStringLiteral("9600"));
        // Stops after either answer, even with the default filled in; the next press goes on from
        // there.
        return false;
    }
    if (ui_->FFile->text().isEmpty() && ui_->OptUseDef_1->isChecked()) {
        const QString title = QStringLiteral("Default File");
        if (ask(title, QStringLiteral("No Default File Selected, Are You Using a Default File?"))) {
            tell(title, QStringLiteral("Please Select a Default File."));
            return false;
        }
        // Answering No moves to the first option, which sets the start mode to "1", and the checks
        // continue.
        ui_->OptUseDef_0->setChecked(true);
    }
    if (ui_->FComm->text() == QLatin1String("n") || ui_->FComm->text().isEmpty())
        ui_->FComm->setText(QStringLiteral("N"));
    // With "0" the port becomes "N", so isPort fails below and the dial buttons are hidden. The
    // init and hangup strings are still required.
    if (ui_->FBaud->text() == QLatin1String("0")) {
        ui_->FComm->setText(QStringLiteral("N"));
    } else if (!kBaudRates.contains(ui_->FBaud->text())) {
        if (!ask(modem,
                 QStringLiteral("Modem Baud Rate Must be '300', '1200', '2400', '4800', '9600', '19200' - "
                                "or '0' if no modem is installed. Are you using a modem?")))
            ui_->FBaud->setText(QStringLiteral("0"));
        // "1234" ends here both ways: Yes leaves it to be corrected, No writes "0", which passes
        // on the next press.
        return false;
    }
    if (ui_->FInit->text().isEmpty()) {
        if (ask(modem, QStringLiteral("Modem Init String Cannot Be Left Blank, Use Default?")))
            ui_->FInit->setText(QStringLiteral("ATDT"));
        return false;
    }
    if (ui_->FHang->text().isEmpty()) {
        if (ask(modem, QStringLiteral("Modem Hangup String Cannot Be Left Blank, Use Default?")))
            ui_->FHang->setText(QStringLiteral("ATH++"));
        return false;
    }
    MainForm& main = windows_.mainForm();
    const bool port = isPort(ui_->FComm->text());
    if (!port)
        ui_->FComm->setText(QStringLiteral("N"));
    main.showDialButtons(port);

    // A value here is the failure text; the window then stays open for another try.
    if (const std::optional<QString> failure = prefs_.save()) {
        tell(QStringLiteral("Save Changes"), QStringLiteral("The preferences could not be saved: %1").arg(*failure));
        return false;
    }
    tell(QStringLiteral("Default Changes"),
         QStringLiteral("Please Restart QelAddress to Ensure Default Changes Take Effect."));
    main.showUserProgramCaption();
    leave();
    return true;
}

// Finds the box by object name, so the layout needs a QLineEdit named exactly like each setting.
// Callers use the result unchecked, and setupUi must have run.
QLineEdit* PrefsWindow::field(Setting setting) const
{
    return findChild<QLineEdit*>(QLatin1String(settingNames()[setting]));
}

void PrefsWindow::setSettings(const Settings& s)
{
    for (int i = 0; i < kSettingCount; ++i)
        setFieldText(field(Setting(i)), s[i]);
}

}  // namespace qel
