#include "gui/windows/mainwindow.h"

#include "core/book/entry.h"
#include "core/prefs/preferences.h"
#include "gui/commands/bookfiles.h"
#include "gui/commands/contactsin.h"
#include "gui/commands/copyandlaunch.h"
#include "gui/commands/defaultfill.h"
#include "gui/commands/dialer.h"
#include "gui/commands/entryediting.h"
#include "gui/commands/phonetypes.h"
#include "gui/commands/savefailure.h"
#include "gui/commands/searchbrowse.h"
#include "gui/widgets/boundfields.h"
#include "gui/widgets/busypointer.h"
#include "gui/widgets/dialogs.h"
#include "gui/widgets/helpviewer.h"
#include "gui/widgets/optiongroup.h"
#include "gui/windows/prefswindow.h"
#include "gui/windows/programwindows.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace qel {

namespace {

struct Look {
    qreal points;
    bool bold;
    bool red;
};

// Point sizes such as 9.75 cannot be written in a layout file, so every sized
// font is set here; the rest keep the program's default font. Of the entry's
// fields the names are the largest; they and the telephone numbers are bold
// and red.
Look fieldLook(Field field)
{
    if (field == Field::FirstName || field == Field::LastName)
        return {12, true, true};
    for (int number = 1; number <= 2; ++number) {
        const NumberFields& n = numberFields(number);
        if (field == n.area || field == n.exchange || field == n.line)
            return {9.75, true, true};
    }
    return {9.75, false, false};
}

// The parentheses and dashes of the telephone numbers.
const struct {
    const char* name;
    Look look;
} kLabelLooks[] = {
    {"Label6", {12, true, false}}, {"Label5", {12, true, false}}, {"Label4", {13.5, true, false}},
    {"Label3", {12, true, false}}, {"Label2", {12, true, false}}, {"Label1", {13.5, true, false}},
};

void setLook(QWidget* w, const Look& look)
{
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

const QColor kGrey(192, 192, 192);

// The local files a drag carries; none unless one of them is a contacts
// file, so that a drag of anything else is left to the control under it.
QStringList droppedContactFiles(const QMimeData* data)
{
    QStringList files;
    bool contacts = false;
    if (data == nullptr)
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        files << url.toLocalFile();
        contacts = contacts || formatOfFileName(files.last()).has_value();
    }
    return contacts ? files : QStringList();
}

}  // namespace

MainWindow::MainWindow(const Services& services)
    : session_(services.session),
      prefs_(services.preferences),
      dialogs_(services.dialogs),
      help_(services.help),
      windows_(services.windows),
      dataDir_(services.dataDir),
      booksDir_(services.booksDir),
      ui_(std::make_unique<Ui::QelAddress>())
{
    ui_->setupUi(this);
    radios_ = {{{ui_->RadioPhone1_0, ui_->RadioPhone1_1, ui_->RadioPhone1_2},
                {ui_->RadioPhone2_0, ui_->RadioPhone2_1, ui_->RadioPhone2_2}}};
    entryMenus_ = {ui_->menu21, ui_->Menu22->menuAction(),
                   ui_->menu24, ui_->Menu25,
                   ui_->menu26, ui_->menu12,
                   ui_->Menu13, ui_->menu14,
                   ui_->Menu7,  ui_->menu8,
                   ui_->menu9,  ui_->menu50};
    // The entry fields are the controls of the entry's table that the user
    // sees (the hidden boxes have no focus code), in its order.
    for (const FieldInfo& f : qel::entryFields()) {
        QWidget* control = findChild<QWidget*>(QLatin1String(f.control));
        controls_[static_cast<std::size_t>(f.field)] = control;
        if (f.focusCode > 0)
            entryFields_.push_back(control);
    }
    applyLook();

    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    ui_->Data1->setSession(&session_);
    makeCommands();
    wireCommands();
    makeKeyboard();
    load();
}

MainWindow::~MainWindow()
{
    ui_->Data1->setSession(nullptr);
}

void MainWindow::makeCommands()
{
    BookSession& session = session_;
    Dialogs& dialogs = dialogs_;
    phoneTypes_ = new PhoneTypes(session, dialogs, *this, this);
    bookFiles_ = new BookFiles(session, dialogs, *this, this);
    defaultFill_ = new DefaultFill(*this, windows_, this);
    entries_ = new EntryEditing(session, dialogs, *this, *defaultFill_, this);
    search_ = new SearchBrowse(session, dialogs, *this, this);
    copyAndLaunch_ = new CopyAndLaunch(session, prefs_, dialogs, *this, dataDir_, this);
    dialer_ = new Dialer(prefs_, dialogs, *this, windows_, this);
    contactsIn_ = new ContactsIn(session, dialogs, *this, *bookFiles_, this);
    setAcceptDrops(true);
}

// Every command of the window, connected in one place.
void MainWindow::wireCommands()
{
    Ui::QelAddress& ui = *ui_;
    const auto on = [this](QAction* item, auto handler) { connect(item, &QAction::triggered, this, handler); };

    // File.
    on(ui.menu1, [this] { bookFiles_->createNewBook(); });
    on(ui.menu2, [this] { bookFiles_->openReopenBook(); });
    on(ui.menu3, [this] { copyAndLaunch_->bringUpProgramManager(); });
    on(ui.menu52, [this] { copyAndLaunch_->bringUpFileManager(); });
    on(ui.menu54, [this] { copyAndLaunch_->bringUpUserProgram(); });
    on(ui.menu5, [this] { close(); });
    // Edit.
    on(ui.Menu7, [this] { copyAndLaunch_->editCopy(); });
    on(ui.menu8, [this] { copyAndLaunch_->editCut(); });
    on(ui.menu9, [this] { copyAndLaunch_->editPaste(); });
    // Book.
    on(ui.menu11, [this] { entries_->addNewEntry(); });
    on(ui.menu12, [this] { entries_->updateEntry(); });
    on(ui.Menu13, [this] { search_->findSearchEntry(); });
    on(ui.menu14, [this] { entries_->deleteCurrentEntry(); });
    // The item's own check mark has flipped already when it is triggered.
    on(ui.menu50, [this] { search_->browseEntries(); });
    // Helpers. "Enable Default Fill" is its own check mark and nothing more.
    on(ui.Menu19, [this] { defaultFill_->showPreferences(); });
    on(ui.menu21, [this] { copyAndLaunch_->copySingleRecord(); });
    on(ui.menu24, [this] { copyAndLaunch_->copyAllToClipboard(); });
    on(ui.Menu25, [this] { copyAndLaunch_->copyAllToWrite(); });
    on(ui.menu26, [this] { copyAndLaunch_->copyAllToNotepad(); });
    on(ui.menu28, [this] { windows_.prefsWindow().showForEditing(); });
    on(ui.menu30, [this] { copyAndLaunch_->help(); });
    // About.
    on(ui.menu32, [this] { windows_.showAbout(); });

    // The Search frame.
    connect(ui.Combo1, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        const QString column = criteriaColumn(index);
        if (!column.isEmpty())
            ui_->Crit->setText(column);
    });
    connect(ui.SearchBut, &QPushButton::clicked, this, [this] { search_->search(); });

    // The telephone blocks.
    connect(ui.OptBox1, &QLineEdit::textChanged, this, [this](const QString& t) { mirrorPhoneType(1, t); });
    connect(ui.OptBox2, &QLineEdit::textChanged, this, [this](const QString& t) { mirrorPhoneType(2, t); });
    for (int n = 1; n <= 2; ++n)
        for (int i = 0; i < 3; ++i)
            connect(radioPhone(n, i), &QRadioButton::clicked, this, [this, n, i] { emit phoneTypeChosen(n, i); });
    connect(this, &MainWindow::phoneTypeChosen, phoneTypes_, &PhoneTypes::chooseType);
    connect(ui.Ringie1, &QPushButton::clicked, this, [this] { dialer_->prepareCall(1); });
    connect(ui.Ringie2, &QPushButton::clicked, this, [this] { dialer_->prepareCall(2); });

    // The book session and the navigation bar. The window watches the
    // session: each state it reports, and each entry it makes current (a move
    // or a reopened book keeps the state but shows afresh), sets the display.
    connect(&session_, &BookSession::stateChanged, this, &MainWindow::applyState);
    connect(&session_, &BookSession::currentChanged, this, [this] { applyState(session_.state()); });
    connect(&session_, &BookSession::validate, this, [this](DataAction action) {
        if (action == DataAction::AddNew)
            focusLastName();
    });
    connect(ui.Data1, &DataControl::navigationFailed, this, [this](DataAction, const EngineError& error) {
        tellSaveFailure(dialogs_, this, session_, QStringLiteral("QelAddress 2.0"), QStringLiteral("%1"), error);
    });
}

// The keys of the window beyond its menus and the Tab order: the navigation
// bar's, without a control of their own (they work whether or not "Browse
// Entries" shows the bar, and win over the text boxes' own use of them as the
// menu shortcuts do), and those of the two phone-type groups.
void MainWindow::makeKeyboard()
{
    for (const auto& group : radios_)
        new OptionGroup({group.begin(), group.end()}, this);

    struct Key {
        const char* name;
        const char* text;
        QKeyCombination key;
        DataAction action;
    };
    static const Key kKeys[4] = {
        {"navigateFirst", "First entry", Qt::CTRL | Qt::Key_Home, DataAction::MoveFirst},
        {"navigatePrevious", "Previous entry", Qt::CTRL | Qt::Key_PageUp, DataAction::MovePrevious},
        {"navigateNext", "Next entry", Qt::CTRL | Qt::Key_PageDown, DataAction::MoveNext},
        {"navigateLast", "Last entry", Qt::CTRL | Qt::Key_End, DataAction::MoveLast},
    };
    for (std::size_t i = 0; i < navigationKeys_.size(); ++i) {
        auto* key = new QAction(QLatin1String(kKeys[i].text), this);
        key->setObjectName(QLatin1String(kKeys[i].name));
        key->setShortcut(QKeySequence(kKeys[i].key));
        key->setEnabled(false);
        const DataAction action = kKeys[i].action;
        connect(key, &QAction::triggered, this, [this, action] { ui_->Data1->navigate(action); });
        addAction(key);
        navigationKeys_[i] = key;
    }
}

void MainWindow::applyLook()
{
    // The layout gives the inside of the window; the border is the window
    // manager's and the menu bar sits above.
    ui_->centralwidget->setFixedSize(7140 / 15, 5880 / 15);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(240 / 15, 825 / 15);

    for (const FieldInfo& f : qel::entryFields())
        if (f.focusCode > 0)
            setLook(control(f.field), fieldLook(f.field));
    for (const auto& label : kLabelLooks)
        setLook(findChild<QWidget*>(QLatin1String(label.name)), label.look);
    // The parenthesis and dash labels are as large as their text.
    for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4, ui_->Label5, ui_->Label6})
        label->adjustSize();

    QPalette search = ui_->Frame7->palette();
    search.setColor(QPalette::Window, kGrey);
    search.setColor(QPalette::WindowText, Qt::red);
    ui_->Frame7->setPalette(search);
    ui_->Frame7->setAutoFillBackground(true);
    // "Criteria" is a little wider than its place in this font; the label is
    // transparent, so letting it run on to the right changes nothing else.
    ui_->Label7->resize(std::max(ui_->Label7->width(), ui_->Label7->sizeHint().width()), ui_->Label7->height());
    QPalette criteria = ui_->Label7->palette();
    criteria.setColor(QPalette::WindowText, Qt::black);
    ui_->Label7->setPalette(criteria);

    QPalette file = ui_->FileNm->palette();
    file.setColor(QPalette::Base, kGrey);
    file.setColor(QPalette::Text, Qt::black);
    ui_->FileNm->setPalette(file);
}

void MainWindow::load()
{
    helpFile_ = QDir(dataDir_).filePath(QStringLiteral("qelhelp.html"));
    // The session as it stands when the window begins to watch it.
    applyState(session_.state());
    for (const Criterion& c : searchCriteria())
        ui_->Combo1->addItem(QLatin1String(c.caption));
    ui_->Combo1->setCurrentIndex(1);
    ui_->Crit->setText(columnName(Field::LastName));
}

QRadioButton* MainWindow::radioPhone(int number, int index) const
{
    return radios_.at(number - 1).at(index);
}

void MainWindow::ShowNoFields()
{
    showFields(false);
}

void MainWindow::ShowAllFields()
{
    showFields(true);
}

void MainWindow::showFields(bool shown)
{
    for (QWidget* field : entryFields_)
        field->setVisible(shown);
    for (const auto& group : radios_)
        for (QRadioButton* radio : group)
            radio->setEnabled(shown);
    ui_->fldSearchBox->setVisible(shown);
    ui_->SearchBut->setEnabled(shown);
}

void MainWindow::Norecord()
{
    for (QAction* item : entryMenus_)
        item->setEnabled(false);
    ui_->Ringie1->setEnabled(false);
    ui_->Ringie2->setEnabled(false);
    ui_->Data1->hide();
}

void MainWindow::gotrecord()
{
    for (QAction* item : entryMenus_)
        item->setEnabled(true);
    if (ui_->menu50->isChecked())
        ui_->Data1->show();
}

void MainWindow::applyState(BookSession::State state)
{
    using State = BookSession::State;
    switch (state) {
    case State::NoBook:
        ShowNoFields();
        Norecord();
        break;
    case State::Empty:
        ShowNoFields();
        Norecord();
        ui_->menu11->setEnabled(true);
        break;
    case State::Browsing:
        ShowAllFields();
        gotrecord();
        ui_->menu11->setEnabled(true);
        break;
    case State::Adding:
        ShowAllFields();
        Norecord();
        ui_->Data1->hide();
        ui_->menu11->setEnabled(false);
        ui_->menu12->setEnabled(true);
        break;
    }
    // The Edit menu's Copy, Cut and Paste are entry menus: gotrecord and
    // Norecord switch them with the others.
    for (QAction* key : navigationKeys_)
        if (key)
            key->setEnabled(state == State::Browsing);
}

void MainWindow::disableAdding()
{
    ui_->menu11->setEnabled(false);
}

QWidget* MainWindow::control(Field field) const
{
    return controls_[static_cast<std::size_t>(field)];
}

QString MainWindow::text(Field field) const
{
    return fieldText(control(field));
}

void MainWindow::setText(Field field, const QString& text)
{
    setFieldText(control(field), text);
}

QWidget* MainWindow::focusTarget() const
{
    bool number = false;
    const int code = ui_->FocusLocBox->text().toInt(&number);
    if (!number)
        return nullptr;
    if (code == kSearchBoxFocusCode)
        return ui_->fldSearchBox;
    const FieldInfo* field = fieldOfFocusCode(code);
    return field ? control(field->field) : nullptr;
}

QString MainWindow::sortColumn() const
{
    return ui_->Crit->text();
}

QString MainWindow::searchPattern() const
{
    return ui_->fldSearchBox->text();
}

QString MainWindow::fileLine() const
{
    return ui_->FileNm->text();
}

void MainWindow::showFileLine(const QString& path)
{
    // A book that cannot take changes says so from the start.
    const Database* book = session_.database();
    const bool readOnly = book != nullptr && book->path() == path && book->isReadOnly();
    ui_->FileNm->setText(QStringLiteral("File: ") + path + (readOnly ? QStringLiteral(" (read-only)") : QString()));
}

void MainWindow::setDefaultBookPath(const QString& path)
{
    ui_->FileNameBox->setText(path);
}

QString MainWindow::bookFolder() const
{
    if (booksDir_.isEmpty())
        return QString();
    // The folder of the open book, where its neighbours are.
    const Database* book = session_.database();
    if (book != nullptr && !book->path().isEmpty())
        return QFileInfo(book->path()).absolutePath();
    return booksDir_;
}

void MainWindow::focusLastName()
{
    ui_->FldLastName->setFocus();
}

void MainWindow::focusCriteria()
{
    ui_->Combo1->setFocus();
}

bool MainWindow::isBrowsing() const
{
    return ui_->menu50->isChecked();
}

void MainWindow::showNavigationBar(bool shown)
{
    ui_->Data1->setVisible(shown);
}

bool MainWindow::isDefaultFillEnabled() const
{
    return ui_->menu18->isChecked();
}

void MainWindow::enableDial(int number, bool enabled)
{
    (number == 1 ? ui_->Ringie1 : ui_->Ringie2)->setEnabled(enabled);
}

void MainWindow::showDialButtons(bool shown)
{
    ui_->Ringie1->setVisible(shown);
    ui_->Ringie2->setVisible(shown);
}

void MainWindow::showUserProgramCaption()
{
    ui_->menu54->setText(prefs_.value(FProgram));
}

void MainWindow::HelpForceFile()
{
    help_.request(QApplication::activeWindow(), helpFile_, HelpViewer::ShowFile, 0);
    QCoreApplication::processEvents();
}

void MainWindow::HelpGet(qint16 cmd, qint32 context)
{
    // The pointer comes back even when the viewer fails.
    const BusyPointer busy;
    HelpForceFile();
    help_.request(QApplication::activeWindow(), helpFile_, cmd, context);
}

void MainWindow::Help(qint32)
{
    HelpGet(HelpViewer::ShowTopic, 0);
}

void MainWindow::selectPhoneType(int number, int index)
{
    if (index < 0) {
        for (QRadioButton* radio : radios_.at(number - 1)) {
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

bool MainWindow::isMenuShortcut(const QKeyEvent* key) const
{
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (const QAction* action : findChildren<QAction*>())
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed)
            return true;
    return false;
}

std::optional<int> MainWindow::focusCodeOf(const QObject* control) const
{
    const QString name = control->objectName();
    for (const FieldInfo& f : qel::entryFields())
        if (f.focusCode > 0 && name == QLatin1String(f.control))
            return f.focusCode;
    if (name == QLatin1String(kSearchBoxControl))
        return kSearchBoxFocusCode;
    // No text selection of their own.
    if (control == ui_->SearchBut || control == ui_->Combo1)
        return 0;
    if (phoneNumberOf(control) > 0)
        return 0;
    return std::nullopt;
}

int MainWindow::phoneNumberOf(const QObject* control) const
{
    for (int n = 1; n <= 2; ++n)
        for (const QRadioButton* radio : radios_.at(n - 1))
            if (control == radio)
                return n;
    return 0;
}

bool MainWindow::takeContactsDrop(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList files = droppedContactFiles(drop->mimeData());
    if (files.isEmpty())
        return false;
    // While another command waits in a box of its own, its book is not taken
    // from under it; the import's own boxes let more files queue up.
    if (!isEnabled() || (QApplication::activeModalWidget() != nullptr && !contactsIn_->isRunning())) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // The import asks questions: the program that dragged is let go first.
    if (type == QEvent::Drop)
        QTimer::singleShot(0, contactsIn_, [in = contactsIn_, files] { in->importFiles(files); });
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!takeContactsDrop(event))
        QMainWindow::dragEnterEvent(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!takeContactsDrop(event))
        QMainWindow::dragMoveEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!takeContactsDrop(event))
        QMainWindow::dropEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A text box would take the dropped files' names as text.
    if (takeContactsDrop(event))
        return true;
    if (event->type() == QEvent::MouseButtonDblClick) {
        const int number = phoneNumberOf(watched);
        if (number > 0 && static_cast<QWidget*>(watched)->isEnabled()) {
            phoneTypes_->clearType(number);
            // Taken here, the second press never reaches the button, so its
            // release cannot count as a click that chooses the type again.
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // A text box would keep Ctrl+C or Shift+Del for itself; the menu's
        // commands come first.
        if (isMenuShortcut(static_cast<QKeyEvent*>(event))) {
            event->ignore();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        if (const auto code = focusCodeOf(watched))
            ui_->FocusLocBox->setText(QString::number(*code));
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // What was typed into the shown entry goes into the book before the end.
    try {
        session_.unload();
    } catch (const EngineError& e) {
        // The user may not be kept in a program whose book cannot take the
        // entry (a read-only or vanished book): the choice is theirs.
        const BoxAnswer answer = dialogs_.message(
            this, BoxIcon::Question, BoxButtons::YesNoDefaultNo, QStringLiteral("Quit QelAddress"),
            QStringLiteral("The changed entry could not be saved: %1\n\nQuit without saving it? No keeps QelAddress "
                           "open with what you typed.")
                .arg(e.message()));
        if (answer != BoxAnswer::Yes) {
            event->ignore();
            return;
        }
    }
    event->accept();
    windows_.quit();
}

}  // namespace qel
