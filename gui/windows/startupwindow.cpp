#include "gui/windows/startupwindow.h"

#include "core/prefs/preferences.h"
#include "gui/widgets/accessibility.h"
#include "gui/windows/programwindows.h"

#include "core/prefs/settings.h"
#include "gui/commands/bookfiles.h"
#include "gui/widgets/dialogs.h"
#include "gui/widgets/windowplace.h"
#include "gui/windows/mainwindow.h"
#include "gui/windows/prefswindow.h"
#include "ui_personalize.h"
#include "ui_startup.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace qel {

PersonalizeWindow::PersonalizeWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::Personalize>())
{
    qel::setAccessibleRole(this, QAccessible::Dialog);
    ui_->setupUi(this);
    setFixedSize(size());
    fillBackground(this, Qt::white);
    ui_->Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui_->PersonName->setTypingLimit(40);
    connect(ui_->PersonOK, &QPushButton::clicked, this, [this] { emit confirmed(ui_->PersonName->text()); });
    connect(ui_->PersonName, &QLineEdit::returnPressed, ui_->PersonOK, &QPushButton::click);
}

PersonalizeWindow::~PersonalizeWindow() = default;

StartUpWindow::StartUpWindow(Preferences& prefs, Dialogs& dialogs, ProgramWindows& windows)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      prefs_(prefs),
      dialogs_(dialogs),
      windows_(windows),
      ui_(std::make_unique<Ui::StartUp>())
{
    // The program's first window, in the task list: a frame.
    qel::setAccessibleRole(this, QAccessible::Window);
    ui_->setupUi(this);
    setFixedSize(size());
    move(2055 / 15, 1425 / 15);
    fillBackground(this, Qt::white);
    ui_->Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(ui_->StartBut2, &QPushButton::clicked, this, &StartUpWindow::cool);
}

StartUpWindow::~StartUpWindow()
{
    delete personalize_;
}

void StartUpWindow::run()
{
    show();
    // A large default book takes seconds to open: the window is seen first.
    drawNow(this);
    // The preferences window is made now and stays hidden for the run.
    windows_.prefsWindow();
    Preferences& prefs = prefs_;
    if (!prefs.load()) {
        // A file far too large to be a preferences file is no first run:
        // the first run would write over it.
        const std::optional<QString> tooLarge = preferencesTooLarge(prefs.programDir());
        if (!tooLarge) {
            firstRun();
            return;
        }
        dialogs_.notice(this, QStringLiteral("Prefs"), *tooLarge);
        prefs.setValues(firstRunSettings(QString()));
    }

    MainWindow& main = windows_.mainWindow();
    if (prefs.hasNoModem())
        main.showDialButtons(false);
    const bool opened =
        prefs.value(FStart) == QLatin1String("2") && main.bookFiles().OpenDefaultBook(prefs.value(FFile));
    show();
    if (!opened)
        main.disableAdding();
    main.showUserProgramCaption();
}

void StartUpWindow::firstRun()
{
    setEnabled(false);
    if (!personalize_) {
        personalize_ = new PersonalizeWindow;
        connect(personalize_, &PersonalizeWindow::confirmed, this, &StartUpWindow::personalized);
    }
    // Centred on the start-up window, above it.
    personalize_->move(geometry().center() - personalize_->rect().center());
    showAbove(personalize_, this);
    windows_.mainWindow().disableAdding();
}

void StartUpWindow::personalized(const QString& name)
{
    Dialogs& dialogs = dialogs_;
    if (name.isEmpty()) {
        dialogs.notice(personalize_, QStringLiteral("Personalize"),
                       QStringLiteral("Please Enter Your First and Last Name."));
        return;
    }
    const Settings settings = firstRunSettings(name);
    // A name the file cannot hold is refused here, where it can be mended.
    if (const std::optional<QString> problem = unstorableValue(settings)) {
        dialogs.notice(personalize_, QStringLiteral("Personalize"),
                       QStringLiteral("This name cannot be kept: %1").arg(*problem));
        return;
    }
    prefs_.setValues(settings);
    if (const std::optional<QString> failure = prefs_.save()) {
        // The program runs with these values all the same; the next start asks again.
        dialogs.notice(personalize_, QStringLiteral("Prefs"),
                       QStringLiteral("The preferences could not be saved: %1").arg(*failure));
    }
    dialogs.notice(personalize_, QStringLiteral("Prefs"), QStringLiteral("Default Settings Are Now Being Added."));
    windows_.mainWindow().showDialButtons(false);
    personalize_->hide();
    setEnabled(true);
    // "Cool!" is next: give it the keyboard.
    activateWindow();
    ui_->StartBut2->setFocus();
}

void StartUpWindow::cool()
{
    hide();
    MainWindow& main = windows_.mainWindow();
    main.show();
    main.activateWindow();
    emit handedOver();
}

void PersonalizeWindow::closeEvent(QCloseEvent* event)
{
    // The name is needed before the program can go on.
    event->ignore();
}

void StartUpWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter presses "Cool!", as it would in a dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        ui_->StartBut2->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StartUpWindow::closeEvent(QCloseEvent* event)
{
    // While the first-run window has control, the start-up window waits.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    event->ignore();
    cool();
}

}  // namespace qel
