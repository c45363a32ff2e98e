/*
 * Sets up the main window and keeps its controls in step with the book. The constructor fills the
 * layout, collects the widgets into tables, connects the signals and hands the window to the
 * helpers that carry out its commands, and load() then puts it into the state without a book. Two
 * pairs, ShowNoFields()/ShowAllFields() and Norecord()/gotrecord(), switch the controls through
 * those tables. Phone types travel both ways, from a radio button out as phoneTypeChosen and from
 * the text of OptBox1 or OptBox2 back to the buttons. An event filter on the child widgets puts
 * menu shortcuts first and records the focus, and closing saves the shown entry before the run
 * ends.
 */
#include "app/mainwindow.h"

#include "app/app.h"
#include "book/bookfiles.h"
#include "book/entry.h"
#include "book/entryediting.h"
#include "book/searchbrowse.h"
#include "dialer/dialer.h"
#include "dialer/phonetype.h"
#include "export/export.h"
#include "platform/busypointer.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "prefs/defaultfill.h"
#include "prefs/prefswindow.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLayout>

namespace qel {

namespace {

// The name is the widget's object name in the layout. applyLook() uses the widget it finds without
// a test, so renaming a control there means renaming it in the table too.
struct Look {
    const char* name;
    qreal points;
    bool bold;
    bool red;
};

// Point sizes such as 9.75 cannot be written in a layout file, so every sized
// font is set here; the rest keep the program's default font.
const Look kLooks[] = {
    {"FldLastName", 12, true, true},  {"FldFirstName", 12, true, true},
    {"FldAddress", 9.75, false, false}, {"FldCity", 9.75, false, false},
    {"FldState", 9.75, false, false}, {"FldZip", 9.75, false, false},
    {"FldArea1", 9.75, true, true},   {"FldPre1", 9.75, true, true},
    {"FldLata1", 9.75, true, true},   {"FldArea2", 9.75, true, true},
    {"FldPre2", 9.75, true, true},    {"FldLata2", 9.75, true, true},
    {"FldNotes", 9.75, false, false}, {"FldEmail", 9.75, false, false},
    {"Label6", 12, true, false},      {"Label5", 12, true, false},
    {"Label4", 13.5, true, false},    {"Label3", 12, true, false},
    {"Label2", 12, true, false},      {"Label1", 13.5, true, false},
};

const QColor kGrey(192, 192, 192);

}  // namespace

// The order matters: setupUi() creates the widgets that the tables point to, and the helpers
// receive the window only when tables and connections are ready.
MainWindow::MainWindow(App& app) : app_(app)
{
    ui_.setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/qel.png")));
    radios_ = {{{ui_.RadioPhone1_0, ui_.RadioPhone1_1, ui_.RadioPhone1_2},
                {ui_.RadioPhone2_0, ui_.RadioPhone2_1, ui_.RadioPhone2_2}}};
    entryFields_ = {ui_.FldFirstName, ui_.FldLastName, ui_.FldAddress, ui_.FldCity, ui_.FldState,
                    ui_.FldZip,       ui_.FldArea1,    ui_.FldPre1,    ui_.FldLata1, ui_.FldArea2,
                    ui_.FldPre2,      ui_.FldLata2,    ui_.FldEmail,   ui_.FldNotes};
    entryMenus_ = {ui_.menu21, ui_.Menu22->menuAction(), ui_.menu24, ui_.Menu25, ui_.menu26, ui_.menu12,
                   ui_.Menu13, ui_.menu14, ui_.Menu7, ui_.menu8, ui_.menu9, ui_.menu50};
    applyLook();

    // Reaches only the widgets that exist by now; one created later needs its own
    // installEventFilter() call to take part in the shortcut and focus handling.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    connect(ui_.menu5, &QAction::triggered, this, &QWidget::close);
    connect(ui_.menu32, &QAction::triggered, &app_, &App::showAbout);
    connect(ui_.menu28, &QAction::triggered, this, [this] { app_.prefsWindow().showForEditing(); });
    connect(ui_.OptBox1, &QLineEdit::textChanged, this, [this](const QString& t) { mirrorPhoneType(1, t); });
    connect(ui_.OptBox2, &QLineEdit::textChanged, this, [this](const QString& t) { mirrorPhoneType(2, t); });
    // clicked comes from the user's clicks and not from setChecked(), which is why
    // selectPhoneType() emits phoneTypeChosen itself.
    for (int n = 1; n <= 2; ++n)
        for (int i = 0; i < 3; ++i)
            connect(radioPhone(n, i), &QRadioButton::clicked, this, [this, n, i] { emit phoneTypeChosen(n, i); });
    ui_.Data1->setSession(&app_.session());
    connect(&app_.session(), &BookSession::validate, this, [this](DataAction action) {
        if (action == DataAction::AddNew)
            ui_.FldLastName->setFocus();
    });
    connect(ui_.Data1, &DataControl::navigationFailed, this, [this](DataAction, const QString& message) {
        app_.dialogs().notice(this, QStringLiteral("QelAddress 2.0"), message);
    });

    // Subsystems that carry out commands of this window.
    new PhoneTypes(*this);
    bookFiles_ = new BookFiles(*this);
    entries_ = new EntryEditing(*this);
    search_ = new SearchBrowse(*this);
    defaultFill_ = new DefaultFill(*this);
    attachExport(*this);
    attachDialer(*this);

    load();
}

MainWindow::~MainWindow()
{
    // Data1 is a child widget and is destroyed only after this body, by the base class, so it lets
    // go of the session first.
    ui_.Data1->setSession(nullptr);
}

// The divisions are exact: the inside is 476 by 392 pixels and the window is placed at 16, 55.
void MainWindow::applyLook()
{
    // The layout gives the inside of the window; the border is the window
    // manager's and the menu bar sits above.
    ui_.centralwidget->setFixedSize(7140 / 15, 5880 / 15);
    // Holds the window at the size its layout asks for, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(240 / 15, 825 / 15);

    for (const Look& look : kLooks) {
        auto* w = findChild<QWidget*>(QLatin1String(look.name));
        QFont font = w->font();
        font.setPointSizeF(look.points);
        font.setBold(look.bold);
        w->setFont(font);
        if (look.red) {
            QPalette palette = w->palette();
            palette.setColor(QPalette::Text, Qt::red);
            w->setPalette(palette);
        }
    }
    // The parenthesis and dash labels are as large as their text.
    for (QLabel* label : {ui_.Label1, ui_.Label2, ui_.Label3, ui_.Label4, ui_.Label5, ui_.Label6})
        label->adjustSize();

    QPalette search = ui_.Frame7->palette();
    search.setColor(QPalette::Window, kGrey);
    search.setColor(QPalette::WindowText, Qt::red);
    ui_.Frame7->setPalette(search);
    // A child widget does not paint its own background by default; without this the grey would not
    // show.
    ui_.Frame7->setAutoFillBackground(true);
    // "Criteria" is a little wider than its place in this font; the label is
    // transparent, so letting it run on to the right changes nothing else.
    ui_.Label7->resize(std::max(ui_.Label7->width(), ui_.Label7->sizeHint().width()), ui_.Label7->height());
    QPalette criteria = ui_.Label7->palette();
    criteria.setColor(QPalette::WindowText, Qt::black);
    ui_.Label7->setPalette(criteria);

    QPalette file = ui_.FileNm->palette();
    file.setColor(QPalette::Base, kGrey);
    file.setColor(QPalette::Text, Qt::black);
    ui_.FileNm->setPalette(file);
}

void MainWindow::load()
{
    helpFile_ = QDir(app_.programDir()).filePath(QStringLiteral("qelhelp.html"));
    ShowNoFields();
    Norecord();
    for (const Criterion& c : searchCriteria())
        ui_.Combo1->addItem(QLatin1String(c.caption));
    // Index 1 is the second criterion of the list, while Crit gets its column by name. If the list
    // is reordered, the two have to be kept in step here.
    ui_.Combo1->setCurrentIndex(1);
    ui_.Crit->setText(QStringLiteral("LastName"));
}

// The number counts from 1 and the index from 0: radioPhone(2, 0) reads radios_[1][0], which is
// RadioPhone2_0.
QRadioButton* MainWindow::radioPhone(int number, int index) const
{
    return radios_.at(number - 1).at(index);
}

// The entry fields disappear, but the radio buttons stay visible, greyed out, and keep whatever
// selection they had.
void MainWindow::ShowNoFields()
{
    for (QWidget* field : entryFields_)
        field->hide();
    for (int i = 0; i < 3; ++i)
        for (int n = 1; n <= 2; ++n)
            radioPhone(n, i)->setEnabled(false);
    ui_.fldSearchBox->hide();
    ui_.SearchBut->setEnabled(false);
}

void MainWindow::ShowAllFields()
{
    for (QWidget* field : entryFields_)
        field->show();
    for (int i = 0; i < 3; ++i)
        for (int n = 1; n <= 2; ++n)
            radioPhone(n, i)->setEnabled(true);
    ui_.fldSearchBox->show();
    ui_.SearchBut->setEnabled(true);
}

// Disabling the actions also releases their shortcuts, since isMenuShortcut() passes over disabled
// ones. gotrecord() does not touch Ringie1 and Ringie2, so it is not a full reversal of this.
void MainWindow::Norecord()
{
    for (QAction* item : entryMenus_)
        item->setEnabled(false);
    ui_.Ringie1->setEnabled(false);
    ui_.Ringie2->setEnabled(false);
    ui_.Data1->hide();
}

void MainWindow::gotrecord()
{
    for (QAction* item : entryMenus_)
        item->setEnabled(true);
    // Data1 comes back only if menu50 is checked, so the user's choice outlasts a spell without a
    // record.
    if (ui_.menu50->isChecked())
        ui_.Data1->show();
}

void MainWindow::HelpForceFile()
{
    app_.help().request(QApplication::activeWindow(), helpFile_, HelpViewer::ShowFile, 0);
    // Handles pending events before the caller's next request. Other slots of the program can run
    // inside this call.
    QCoreApplication::processEvents();
}

void MainWindow::HelpGet(qint16 cmd, qint32 context)
{
    // The pointer comes back even when the viewer fails.
    const BusyPointer busy;
    HelpForceFile();
    app_.help().request(QApplication::activeWindow(), helpFile_, cmd, context);
}

// The argument is ignored; the request always carries context 0.
void MainWindow::Help(qint32)
{
    HelpGet(HelpViewer::ShowTopic, 0);
}

// A negative index clears the number's three buttons and emits nothing. Otherwise phoneTypeChosen
// is emitted only when the selection really changes, so a listener that writes the code back into
// the text box does not start an endless round.
void MainWindow::selectPhoneType(int number, int index)
{
    if (index < 0) {
        for (QRadioButton* radio : radios_.at(number - 1)) {
            // An exclusive group refuses to uncheck its selected button, so exclusivity is lifted
            // for the moment of clearing.
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
        return;
    }
    // Selecting the option already selected is no click.
    QRadioButton* radio = radioPhone(number, index);
    if (radio->isChecked())
        return;
    radio->setChecked(true);
    emit phoneTypeChosen(number, index);
}

void MainWindow::mirrorPhoneType(int number, const QString& code)
{
    selectPhoneType(number, phoneTypeIndex(code));
}

// The keypad flag is dropped so that a keypad key matches like its main counterpart. Only an
// action's primary shortcut is compared, and only as a single key combination.
bool MainWindow::isMenuShortcut(const QKeyEvent* key) const
{
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (const QAction* action : findChildren<QAction*>())
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed)
            return true;
    return false;
}

// Three outcomes: a positive code for a text control, 0 for a control without a text selection,
// and no value for the rest. In the last case eventFilter() leaves FocusLocBox as it was, so it
// still tells of the previous control.
std::optional<int> MainWindow::focusCodeOf(const QObject* control) const
{
    const QString name = control->objectName();
    for (const FieldInfo& f : qel::entryFields())
        if (f.focusCode > 0 && name == QLatin1String(f.control))
            return f.focusCode;
    if (name == QLatin1String(kSearchBoxControl))
        return kSearchBoxFocusCode;
    // No text selection of their own.
    if (control == ui_.SearchBut || control == ui_.Combo1)
        return 0;
    for (const auto& number : radios_)
        for (const QRadioButton* radio : number)
            if (control == radio)
                return 0;
    return std::nullopt;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // A text box would keep Ctrl+C or Shift+Del for itself; the menu's
        // commands come first.
        if (isMenuShortcut(static_cast<QKeyEvent*>(event))) {
            // Returning true keeps the event from the text box, and leaving it ignored tells Qt
            // that nobody claimed the key, so it goes on to trigger the menu's shortcut.
            event->ignore();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        if (const auto code = focusCodeOf(watched))
            ui_.FocusLocBox->setText(QString::number(*code));
    }
    return QMainWindow::eventFilter(watched, event);
}

// menu5 ends up here too, through close(). If unload() throws an EngineError, the event is ignored
// and the window stays open with the entry still shown.
void MainWindow::closeEvent(QCloseEvent* event)
{
    // What was typed into the shown entry goes into the book before the end.
    try {
        app_.session().unload();
    } catch (const EngineError& e) {
        app_.dialogs().notice(this, QStringLiteral("Quit QelAddress"),
                              QStringLiteral("The changed entry could not be saved: %1\n"
                                             "QelAddress stays open so that nothing you typed is lost.")
                                  .arg(e.message()));
        event->ignore();
        return;
    }
    event->accept();
    // Closing this window need not end the run while another top-level window is open, so the end
    // is asked for explicitly.
    app_.quit();
}

}  // namespace qel
