// The clipboard as another program sees it, and the whole book typed into an
// editor's window. Run on a real X server.
#include "exportfixture.h"

#include "core/text/booktext.h"
#include "gui/widgets/datacontrol.h"
#include "platform/keystrokes.h"
#include "platform/programstart.h"

#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>

#include <csignal>

#include <X11/Xlib.h>

using namespace qel;
using namespace qel::test;

namespace {

class X11Test : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        // On a Wayland desktop the program may be a Wayland client itself,
        // and type through Xwayland.
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("xcb")
            && !(platform == QLatin1String("wayland") && !qEnvironmentVariableIsEmpty("DISPLAY")))
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
    }
    void TearDown() override
    {
        // The editors this test started end with it, before the next test
        // begins: a window that closes later would hand the focus on (under
        // a window manager) in the middle of the next test.
        for (qint64 pid : started_)
            ::kill(pid_t(pid), SIGTERM);
        for (qint64 pid : started_) {
            if (!QTest::qWaitFor([&] { return !isProcessRunning(pid); }, 10000))
                ::kill(pid_t(pid), SIGKILL);
        }
    }
    std::vector<qint64> started_;

    // The clipboard as xclip reads it while this program serves it.
    static QString xclip()
    {
        QProcess reader;
        reader.start(QStringLiteral("xclip"),
                     {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        if (!reader.waitForStarted(10000))
            return QStringLiteral("<xclip did not start>");
        (void)QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 20000);
        return QString::fromUtf8(reader.readAllStandardOutput());
    }

    // The editor is the receiving program, which keeps its text in "received".
    void receivingEditor(const QString& name)
    {
        const QByteArray receiver = QFile::encodeName(QStringLiteral(QEL_TYPING_RECEIVER));
        const QByteArray out = QFile::encodeName(received());
        writeScript(windowsPath(name), "exec '" + receiver + "' '" + out + "'\n");
    }
    QString received() const { return dir.filePath(QStringLiteral("received.txt")); }
    QString receivedText() const
    {
        QFile file(received());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }
    // Waits until the receiver holds the text (or gives up), then gives what
    // it holds.
    QString receivedWhenItIs(const QString& expected) const
    {
        (void)QTest::qWaitFor([&] { return receivedText() == expected; }, 60000);
        return receivedText();
    }
    // Types text into a receiver started with these options, as the typing
    // of the book does, piece by piece with the pauses the keys ask for, and
    // waits until the receiver holds what is expected (or gives up). Gives
    // how many calls the typing took.
    int typeIntoReceiver(const QString& text, const QString& expected, const QStringList& options = {})
    {
        QProcess receiver;
        receiver.start(QStringLiteral(QEL_TYPING_RECEIVER), QStringList{received()} + options);
        EXPECT_TRUE(receiver.waitForStarted(10000));
        KeystrokeSender keys;
        unsigned long window = 0;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (window = keys.findWindow({receiver.processId()})) != 0; }, 20000));
        keys.giveFocus(window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return keys.focusedProcess() == receiver.processId(); }, 5000));
        keys.prepare(text);
        int done = 0;
        int calls = 0;
        while (done < text.size() && ++calls < 10000) {
            done += keys.type(text.mid(done));
            if (keys.pause() > 0)
                QTest::qWait(keys.pause());
        }
        EXPECT_EQ(done, text.size());
        // The lent keys stay bound until the receiver has read them.
        (void)receivedWhenItIs(expected);
        receiver.kill();
        receiver.waitForFinished();
        return calls;
    }
    // Runs an editor command; the session it started, if it started one.
    TypingSession* startedSession(QAction* item)
    {
        TypingSession* session = nullptr;
        // The session may end within the command (an editor gone at once), so
        // its end is watched from its start.
        auto watch = QObject::connect(&commands, &CopyAndLaunch::typingStarted, this_(), [&](TypingSession* s) {
            session = s;
            ended_ = std::make_unique<QSignalSpy>(s, &TypingSession::ended);
            started_.push_back(s->pid());
        });
        item->trigger();
        QObject::disconnect(watch);
        return session;
    }
    TypingSession::Outcome waitForEnd()
    {
        if (!ended_)
            return TypingSession::Outcome::Failed;
        if (ended_->isEmpty()) {
            EXPECT_TRUE(ended_->wait(60000));
        }
        return ended_->isEmpty() ? TypingSession::Outcome::Failed
                                 : ended_->first().first().value<TypingSession::Outcome>();
    }
    QObject* this_() { return &context_; }
    QObject context_;
    std::unique_ptr<QSignalSpy> ended_;
};

const std::vector<test::Row> kFriends = {
    {{"LastName", "Müller"},
     {"FirstName", "José"},
     {"Address", "Hauptstraße 5\nHinterhaus"},
     {"City", "Köln"},
     {"Zip", "50667"},
     {"HPPC1", "0"},
     {"Area1", "221"},
     {"Phone1", "555"},
     {"Lata1", "0100"}},
    {{"LastName", "Ash"},
     {"FirstName", "Ann"},
     {"City", "Buffalo"},
     {"State", "NY"},
     {"Zip", "14222"},
     {"HPPC2", "3"},
     {"Area2", "716"},
     {"Phone2", "555"},
     {"Lata2", "1234"},
     {"Memo", "never copied"}},
    {{"LastName", "Łukasz & Co. {50%+}"}, {"FirstName", "€uro"}, {"Email", "not@copied.example"}},
};

// The whole book in view order (by last name) with this line break.
QString friendsText(QChar b)
{
    const QString two = QString(b) + b;
    return "Ash, Ann" + QString(b) + "Buffalo, NY  14222" + b + "Pager/Cellular: (716) 555-1234" + b + two
        + "Łukasz & Co. {50%+}, €uro" + b + two + "Müller, José" + b + "Hauptstraße 5\nHinterhaus" + b + "Köln, 50667"
        + b + "Home Phone: (221) 555-0100" + b + two;
}

TEST_F(X11Test, AnotherProgramReadsTheCopiedText)
{
    openEntries(kFriends);
    ui.menu21->trigger();
    EXPECT_EQ(xclip(), QString("Ash, Ann\nBuffalo, NY  14222\nPager/Cellular: (716) 555-1234\n"));
    ui.menu24->trigger();
    EXPECT_EQ(xclip(), friendsText(QChar(10)));
}

// A book long enough to be typed for a while.
std::vector<test::Row> manyEntries()
{
    std::vector<test::Row> many;
    for (int i = 0; i < 400; ++i)
        many.push_back({{"LastName", QString("Name%1").arg(i, 3, 10, QChar('0'))}, {"City", "Somewhere"}});
    return many;
}

// Both editors: the book typed into the window of the program started.
struct EditorCase {
    const char* file;
    QAction* test::MainControls::*item;
};
void PrintTo(const EditorCase& c, std::ostream* os)
{
    *os << c.file;
}

class EditorTest : public X11Test, public ::testing::WithParamInterface<EditorCase> { };

TEST_P(EditorTest, TypesTheWholeBookIntoTheEditorsWindow)
{
    openEntries(kFriends);
    receivingEditor(GetParam().file);
    app.session().moveLast();
    commands.setKeymapHold(0);
    TypingSession* session = startedSession(ui.*GetParam().item);
    ASSERT_NE(session, nullptr);
    // The command has returned: the first entry is shown while the keys go.
    EXPECT_EQ(ui.FldLastName->text(), "Ash");
    QPointer<TypingSession> alive(session);
    EXPECT_EQ(waitForEnd(), TypingSession::Outcome::Typed) << (alive ? alive->failure().toStdString() : "");
    // Enter arrives as a line break of the editor's own.
    QString expected = friendsText(QChar(13));
    expected.replace(QChar(13), QChar(10));
    EXPECT_EQ(receivedWhenItIs(expected), expected);
    EXPECT_TRUE(dialogs.boxes.empty());

    // The keys lent for characters the keyboard lacks are given back.
    (void)QTest::qWaitFor([&] { return alive.isNull(); }, 10000);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(XKeysymToKeycode(display, 0x10020ac), 0) << "€ is still bound";
    XCloseDisplay(display);
}

TEST_F(X11Test, CancelStopsTheTyping)
{
    openEntries(manyEntries());
    receivingEditor("NOTEPAD.exe");
    TypingSession* session = startedSession(ui.menu26);
    ASSERT_NE(session, nullptr);
    QProgressDialog* progress = session->progress();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), "Helper: Copy to Notepad");
    // As wide as its title in a title bar (bold 11 pt), with three frame
    // buttons of 24 pixels.
    QFont titleFont(QStringLiteral("Liberation Sans"));
    titleFont.setPointSizeF(11);
    titleFont.setBold(true);
    EXPECT_GE(progress->width(), QFontMetrics(titleFont).horizontalAdvance(progress->windowTitle()) + 3 * 24);
    QSignalSpy typed(session, &TypingSession::typed);
    ASSERT_TRUE(typed.wait(30000));
    EXPECT_EQ(progress->labelText(), "Typing the book into Notepad...");
    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    EXPECT_EQ(waitForEnd(), TypingSession::Outcome::Cancelled);
    EXPECT_TRUE(dialogs.boxes.empty());

    QString whole;
    for (int i = 0; i < 400; ++i)
        whole += QString("Name%1, \nSomewhere, \n\n\n").arg(i, 3, 10, QChar('0'));
    (void)QTest::qWaitFor([&] { return !receivedText().isEmpty(); }, 20000);
    const QString got = receivedText();
    EXPECT_FALSE(got.isEmpty());
    EXPECT_TRUE(whole.startsWith(got)) << got.toStdString();
    EXPECT_LT(got.size(), whole.size());
}

// The keys on their own: a piece that needs more keys than the keyboard has
// spare goes in parts, and every character arrives in its place; control
// characters other than line breaks and tabs have no key and are left out.
TEST_F(X11Test, APieceNeedingMoreKeysThanAreSpareArrivesWhole)
{
    QString text = QString::fromUtf8("é\x01ü\tend\r\n");
    for (char32_t c = 0x100; c < 0x130; ++c)  // 48 letters no key gives
        text += QString::fromUcs4(&c, 1);
    text += QString::fromUtf8("\n\xF0\x9D\x84\x9E and ÿ");  // beyond the basic plane
    QString expected = text;
    expected.remove(QChar(1)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_GT(typeIntoReceiver(text, expected), 2);  // it did go in parts
    EXPECT_EQ(receivedText(), expected);
}

// A receiver far behind the keys sent to it (a busy machine) reads each
// press with the map of its time: a key lent to one letter is lent to the
// next only once the receiver has read the presses of the first.
TEST_F(X11Test, AReceiverFarBehindTheKeysGetsEveryLetterAsTyped)
{
    QString text;
    for (char32_t c = 0x100; c < 0x180; ++c)  // far more letters than spare keys
        text += QString::fromUcs4(&c, 1);
    text += QString::fromUtf8(" üß\n") + text.left(40);
    EXPECT_GT(typeIntoReceiver(text, text, {QStringLiteral("--slow-keys"), QStringLiteral("10")}), 2);
    EXPECT_EQ(receivedText(), text);
}

// An editor closed while the book is typed: typing stops, and the message
// says so instead of blaming a missing editor.
TEST_F(X11Test, AnEditorClosedWhileTypingEndsTheTyping)
{
    openEntries(manyEntries());
    receivingEditor("NOTEPAD.exe");
    TypingSession* session = startedSession(ui.menu26);
    ASSERT_NE(session, nullptr);
    QSignalSpy typed(session, &TypingSession::typed);
    ASSERT_TRUE(typed.wait(30000));
    ASSERT_EQ(::kill(pid_t(session->pid()), SIGKILL), 0);
    EXPECT_EQ(waitForEnd(), TypingSession::Outcome::WindowGone);
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{notice("Helper: Copy to Notepad",
                                           "Typing into Notepad stopped because its window was "
                                           "closed. The rest of the book was not typed.")});
}

// An editor that shows no window: a message that names the cause, and
// nothing typed anywhere else.
TEST_F(X11Test, EditorWithoutAWindowFails)
{
    struct Case {
        const char* body;
        int waitLimit;
        TypingSession::Outcome outcome;
        const char* message;
    };
    const Case cases[] = {
        // Gone at once, as a starter that finds no editor: no need to wait out
        // the limit.
        {"exit 0\n", 60000, TypingSession::Outcome::EditorEnded,
         "Cannot Copy to MSWrite. Make sure WRITE.EXE is in the Windows directory."},
        // Runs on, but never shows an X window (as one that opened a Wayland
        // window would).
        {"exec sleep 30\n", 1500, TypingSession::Outcome::NoWindow,
         "Cannot Copy to MSWrite. The editor is running, but it opened a window that cannot be typed into: none "
         "of its windows is on the X display. Nothing was typed."},
    };
    openEntries(kFriends);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        dialogs.boxes.clear();
        writeScript(windowsPath("write.exe"), c.body);
        commands.setWindowWaitLimit(c.waitLimit);
        TypingSession* session = startedSession(ui.Menu25);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(waitForEnd(), c.outcome);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0], stopBox("Helper: Copy to MSWrite", c.message));
        EXPECT_EQ(ui.FldLastName->text(), "Ash");
    }
}

// Without an X display to type into nothing is started: no editor is left
// open and empty.
TEST_F(X11Test, NoXDisplayStartsNoEditor)
{
    // A display number that no server holds here.
    int silent = 4000;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(silent))
           || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(silent)))
        ++silent;
    const QByteArray silentName = ":" + QByteArray::number(silent);
    const struct {
        QByteArray display;
        QString message;
    } cases[] = {
        {"",
         "Cannot Copy to Notepad. Typing into an editor needs an X display, such as Xwayland, and none is set "
         "(DISPLAY is empty)."},
        {silentName,
         "Cannot Copy to Notepad. Typing into an editor needs an X display, such as Xwayland, and the "
         "display "
             + QString::fromLatin1(silentName) + " does not answer."},
    };
    openEntries(kFriends);
    recordingProgram("NOTEPAD.exe", "ran");
    const QByteArray display = qgetenv("DISPLAY");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.toStdString());
        dialogs.boxes.clear();
        qputenv("DISPLAY", c.display);
        TypingSession* session = startedSession(ui.menu26);
        qputenv("DISPLAY", display);
        EXPECT_EQ(session, nullptr);
        EXPECT_EQ(dialogs.boxes, std::vector<ShownBox>{stopBox("Helper: Copy to Notepad", c.message)});
        EXPECT_EQ(recorded("ran", 300), QString());
    }
}

// The editor is started as an X client even on a Wayland desktop; the file
// manager keeps the desktop's own choice.
TEST_F(X11Test, OnlyTheEditorIsToldToUseX11)
{
    const QByteArray names[] = {"WAYLAND_DISPLAY", "GDK_BACKEND", "QT_QPA_PLATFORM", "SDL_VIDEODRIVER"};
    QMap<QByteArray, QByteArray> saved;
    for (const QByteArray& name : names)
        saved.insert(name, qgetenv(name.constData()));
    qputenv("WAYLAND_DISPLAY", "wayland-7");
    qputenv("GDK_BACKEND", "wayland");
    qputenv("SDL_VIDEODRIVER", "wayland");
    const QByteArray report = "printf '%s|%s|%s|%s\\n' \"${WAYLAND_DISPLAY-unset}\" \"$GDK_BACKEND\" "
                              "\"$QT_QPA_PLATFORM\" \"$SDL_VIDEODRIVER\" > '";
    writeScript(windowsPath("NOTEPAD.exe"),
                report + QFile::encodeName(dir.filePath("notepad.env")) + ".part'; mv '"
                    + QFile::encodeName(dir.filePath("notepad.env")) + ".part' '"
                    + QFile::encodeName(dir.filePath("notepad.env")) + "'\n");
    writeScript(windowsPath("winfile.exe"),
                report + QFile::encodeName(dir.filePath("winfile.env")) + ".part'; mv '"
                    + QFile::encodeName(dir.filePath("winfile.env")) + ".part' '"
                    + QFile::encodeName(dir.filePath("winfile.env")) + "'\n");
    openEntries(kFriends);
    const QString qpa = qEnvironmentVariable("QT_QPA_PLATFORM");
    startedSession(ui.menu26);
    ui.menu52->trigger();
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        qputenv(it.key().constData(), it.value());
    EXPECT_EQ(recorded("notepad.env"), "unset|x11|xcb|x11\n");
    EXPECT_EQ(recorded("winfile.env"), "wayland-7|wayland|" + qpa + "|wayland\n");
}

// True when a window manager has announced itself on the display.
bool windowManagerRuns()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool runs =
        XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                           0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return runs;
}

// The program's own NOTEPAD.exe starter, on a system whose only graphical
// text editor is a real GTK one. Run without a window manager, and again
// with one (QEL_EXPECT_WINDOW_MANAGER set).
class RealEditorTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        if (!qEnvironmentVariableIsEmpty("QEL_EXPECT_WINDOW_MANAGER")) {
            ASSERT_TRUE(QTest::qWaitFor(windowManagerRuns, 10000)) << "no window manager came up";
        }
        for (const char* name : {"find-program.sh", "NOTEPAD.exe"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(QEL_PROGRAM_DIR "/windows/") + name, windowsPath(name)));
        const QString editor = QStandardPaths::findExecutable(QStringLiteral("mousepad"));
        ASSERT_FALSE(editor.isEmpty()) << "mousepad is not installed";
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
        ASSERT_TRUE(QFile::link(editor, dir.filePath(QStringLiteral("bin/mousepad"))));
        commands.setKeymapHold(500);
    }
    void TearDown() override
    {
        X11Test::TearDown();
        for (auto it = savedEnvironment_.cbegin(); it != savedEnvironment_.cend(); ++it)
            qputenv(it.key().constData(), it.value());
    }
    // The editors keep their settings and saved sessions in a folder of the
    // test, and use no settings service.
    void keepEditorsHere(const QString& home)
    {
        QDir().mkpath(home);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "GSETTINGS_BACKEND"}) {
            if (!savedEnvironment_.contains(name))
                savedEnvironment_.insert(name, qgetenv(name));
            qputenv(name, name == QByteArray("GSETTINGS_BACKEND") ? QByteArray("memory") : QFile::encodeName(home));
        }
    }
    // Runs the Notepad command, with nothing but the editor on the PATH.
    TypingSession* startNotepad()
    {
        keepEditorsHere(dir.filePath(QStringLiteral("home")));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))));
        TypingSession* session = startedSession(ui.menu26);
        qputenv("PATH", path);
        return session;
    }
    // The editor's whole text, as the editor itself copies it to the
    // clipboard.
    QString editorText(qint64 pid)
    {
        KeystrokeSender keys;
        const unsigned long window = keys.findWindow({pid});
        if (!window)
            return QStringLiteral("<no editor window>");
        keys.giveFocus(window);
        if (!QTest::qWaitFor([&] { return keys.focusedProcess() == pid; }, 5000))
            return QStringLiteral("<the editor did not take the focus>");
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
        if (!xdotool.waitForFinished(10000))
            return QStringLiteral("<xdotool did not run>");
        QString text;
        (void)QTest::qWaitFor([&] { return !(text = xclip()).isEmpty(); }, 10000);
        return text;
    }
    static QString lines(QString text) { return text.replace(QChar(13), QChar(10)); }

private:
    QMap<QByteArray, QByteArray> savedEnvironment_;
};

TEST_F(RealEditorTest, TheWholeBookArrivesInTheEditor)
{
    openEntries(kFriends);
    TypingSession* session = startNotepad();
    ASSERT_NE(session, nullptr);
    const qint64 pid = session->pid();
    QPointer<TypingSession> alive(session);
    EXPECT_EQ(waitForEnd(), TypingSession::Outcome::Typed) << (alive ? alive->failure().toStdString() : "");
    EXPECT_TRUE(dialogs.boxes.empty());
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(comm.readAll().trimmed(), "mousepad");  // the starter became the editor
    EXPECT_EQ(editorText(pid), lines(friendsText(QChar(13))));
}

// Names of many languages: far more letters that the keyboard lacks than it
// has spare keys, so keys are bound and bound again while the book is typed.
std::vector<Row> worldNames()
{
    const char* const names[][3] = {
        {"Guðmundsdóttir", "Þórunn", "Reykjavík"},
        {"Müller", "Jürgen", "Köln"},
        {"Lefèvre", "Hélène", "Besançon"},
        {"Dvořák", "Antonín", "Plzeň"},
        {"Wałęsa", "Łucja", "Gdańsk"},
        {"Świątek", "Żaneta", "Łódź"},
        {"Çelik", "Gökhan", "İzmir"},
        {"Şahin", "Ayşe", "Eskişehir"},
        {"Nguyễn", "Thị Hằng", "Huế"},
        {"Ørsted", "Åse", "Tromsø"},
        {"Ægisdóttir", "Sólveig", "Akureyri"},
        {"Muñoz", "Begoña", "Logroño"},
        {"Gonçalves", "João", "São Paulo"},
        {"Erdős", "Pál", "Győr"},
        {"Ștefănescu", "Țara", "Brașov"},
        {"Šťastný", "Růžena", "Třebíč"},
        {"Kovačević", "Đorđe", "Niš"},
        {"Weiß", "Grete", "Gießen"},
        {"Noël", "Chloé", "Orléans"},
        {"Järvinen", "Väinö", "Hämeenlinna"},
        {"Ó Súilleabháin", "Siobhán", "Corcaigh"},
        {"Παπαδόπουλος", "Νίκος", "Αθήνα"},
        {"Ivanova", "Ёлка", "Пермь"},
    };
    const int n = int(std::size(names));
    std::vector<Row> rows;
    for (int i = 0; i < 75; ++i)
        rows.push_back(
            {{"LastName", names[i % n][0]}, {"FirstName", names[(i * 7) % n][1]}, {"City", names[(i * 5) % n][2]}});
    return rows;
}

// The book as the editor holds it once typed: every Enter a line break.
QString typedBook(const BookSession& session)
{
    return bookText(session, QChar(10));
}

// The same book, typed again and again into the same kind of editor, arrives
// whole every time: no letter is lost while its key is bound.
TEST_F(RealEditorTest, BooksOfManyLanguagesArriveWholeEveryTime)
{
    openEntries(worldNames());
    const QString expected = typedBook(app.session());
    ASSERT_GE(expected.size(), 2000);
    for (int run = 1; run <= 10; ++run) {
        SCOPED_TRACE(run);
        dialogs.boxes.clear();
        TypingSession* session = startNotepad();
        ASSERT_NE(session, nullptr);
        const qint64 pid = session->pid();
        QPointer<TypingSession> alive(session);
        ASSERT_EQ(waitForEnd(), TypingSession::Outcome::Typed) << (alive ? alive->failure().toStdString() : "");
        EXPECT_TRUE(dialogs.boxes.empty());
        ASSERT_EQ(editorText(pid), expected);
        ::kill(pid_t(pid), SIGTERM);
        (void)QTest::qWaitFor([&] { return !isProcessRunning(pid); }, 10000);
    }
}

// An editor of another toolkit (Qt) reads the keys its own way.
TEST_F(RealEditorTest, AQtEditorGetsTheWholeBookToo)
{
    const QString featherpad = QStandardPaths::findExecutable(QStringLiteral("featherpad"));
    ASSERT_FALSE(featherpad.isEmpty()) << "featherpad is not installed";
    QFile::remove(dir.filePath(QStringLiteral("bin/mousepad")));
    ASSERT_TRUE(QFile::link(featherpad, dir.filePath(QStringLiteral("bin/featherpad"))));
    openEntries(worldNames());
    TypingSession* session = startNotepad();
    ASSERT_NE(session, nullptr);
    const qint64 pid = session->pid();
    QPointer<TypingSession> alive(session);
    ASSERT_EQ(waitForEnd(), TypingSession::Outcome::Typed) << (alive ? alive->failure().toStdString() : "");
    EXPECT_TRUE(dialogs.boxes.empty());
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(comm.readAll().trimmed(), "featherpad");
    EXPECT_EQ(editorText(pid), typedBook(app.session()));
}

// A window of another program that takes the focus while the book is typed
// receives nothing: typing stops at once, and the user is told.
TEST_F(RealEditorTest, AnotherWindowTakingTheFocusReceivesNothing)
{
    std::vector<Row> many;
    QString whole;
    for (int i = 0; i < 300; ++i) {
        many.push_back({{"LastName", QString("Näme%1").arg(i, 3, 10, QChar('0'))}, {"City", "Köln"}});
        whole += QString("Näme%1, \nKöln, \n\n\n").arg(i, 3, 10, QChar('0'));
    }
    openEntries(many);
    // The other program: a second editor of its own, on a file of its own.
    const QString otherFile = dir.filePath(QStringLiteral("other.txt"));
    QFile file(otherFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("untouched\n");
    file.close();
    keepEditorsHere(dir.filePath(QStringLiteral("other")));
    QProcess other;
    other.start(dir.filePath(QStringLiteral("bin/mousepad")), {QStringLiteral("--disable-server"), otherFile});
    ASSERT_TRUE(other.waitForStarted(10000));
    KeystrokeSender probe;
    unsigned long otherWindow = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (otherWindow = probe.findWindow({other.processId()})) != 0; }, 20000));

    TypingSession* session = startNotepad();
    ASSERT_NE(session, nullptr);
    const qint64 pid = session->pid();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int typedWhenTaken = 0;
    QObject::connect(session, &TypingSession::typed, this_(), [&](int done) {
        if (typedWhenTaken || done < 200)
            return;
        typedWhenTaken = done;
        XSetInputFocus(display, Window(otherWindow), RevertToParent, CurrentTime);
        XSync(display, False);
    });
    EXPECT_EQ(waitForEnd(), TypingSession::Outcome::FocusLost);
    XCloseDisplay(display);
    ASSERT_GT(typedWhenTaken, 0);
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{notice("Helper: Copy to Notepad",
                                           "Typing into Notepad stopped because another window has the keyboard focus. "
                                           "The rest of the book was not typed.")});
    EXPECT_EQ(editorText(pid), whole.left(typedWhenTaken));
    EXPECT_EQ(editorText(other.processId()), "untouched\n");
    other.kill();
    other.waitForFinished();
}

// On a Wayland desktop (with-wayland.sh: a headless sway with Xwayland), with
// the program under Xwayland or a Wayland client itself: the editor opens on
// Xwayland and gets the whole book; the clipboard reaches Wayland programs.
class WaylandTest : public RealEditorTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("QEL_NO_COMPOSITOR"))
            GTEST_SKIP() << "no Wayland compositor could be started here: "
                         << qEnvironmentVariable("QEL_NO_COMPOSITOR").toStdString();
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) << "run under with-wayland.sh";
        RealEditorTest::SetUp();
    }
    // The clipboard as a Wayland program reads it.
    static QString wlPaste()
    {
        QProcess reader;
        reader.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
        if (!reader.waitForStarted(10000))
            return QStringLiteral("<wl-paste did not start>");
        // This program serves the text meanwhile.
        (void)QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 20000);
        return QString::fromUtf8(reader.readAllStandardOutput());
    }
};

TEST_F(WaylandTest, TheBookIsTypedIntoAnEditorOnXwayland)
{
    openEntries(kFriends);
    TypingSession* session = startNotepad();
    ASSERT_NE(session, nullptr);
    const qint64 pid = session->pid();
    QPointer<TypingSession> alive(session);
    EXPECT_EQ(waitForEnd(), TypingSession::Outcome::Typed) << (alive ? alive->failure().toStdString() : "");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(editorText(pid), lines(friendsText(QChar(13))));
}

TEST_F(WaylandTest, TheClipboardReachesWaylandPrograms)
{
    openEntries(kFriends);
    // The user works in the program's window when choosing the command: the
    // compositor takes the clipboard of a window that has the focus.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    } else {
        // A Wayland client may set the clipboard only on the user's input, as
        // the click or the key that chose the command: a press of Shift.
        QProcess key;
        key.start(QStringLiteral("wtype"),
                  {QStringLiteral("-s"), QStringLiteral("400"), QStringLiteral("-k"), QStringLiteral("Shift_L"),
                   QStringLiteral("-s"), QStringLiteral("400")});
        // The keyboard that wtype makes lasts while it runs, and the window
        // must read its events meanwhile.
        ASSERT_TRUE(key.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return key.state() == QProcess::NotRunning; }, 10000));
        ASSERT_EQ(key.exitCode(), 0) << key.readAllStandardError().toStdString();
    }
    ui.menu24->trigger();
    // From an X program the text reaches Wayland ones through the
    // compositor, which takes it over a moment later.
    QString pasted;
    (void)QTest::qWaitFor([&] { return (pasted = wlPaste()) == friendsText(QChar(10)); }, 10000);
    EXPECT_EQ(pasted, friendsText(QChar(10)));
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        EXPECT_EQ(xclip(), friendsText(QChar(10)));
    }
}

// A Wayland desktop without Xwayland: nothing to type into, and no editor
// left behind.
TEST_F(WaylandTest, WithoutAnXDisplayNoEditorStarts)
{
    openEntries(kFriends);
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    TypingSession* session = startNotepad();
    qputenv("DISPLAY", display);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{stopBox("Helper: Copy to Notepad",
                                            "Cannot Copy to Notepad. Typing into an editor needs an X "
                                            "display, such as Xwayland, and none is set (DISPLAY is "
                                            "empty).")});
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"),
                {QStringLiteral("-x"), QStringLiteral("-P"), QString::number(QCoreApplication::applicationPid()),
                 QStringLiteral("mousepad")});
    ASSERT_TRUE(pgrep.waitForFinished(10000));
    EXPECT_EQ(pgrep.readAllStandardOutput(), QByteArray());
}

// An editor whose window the window manager never gives the keyboard focus:
// nothing is typed, and the message says why.
TEST_F(RealEditorTest, AnEditorThatNeverGetsTheFocusIsTypedNothing)
{
    if (!windowManagerRuns())
        GTEST_SKIP() << "without a window manager the server gives any window the focus";
    const QByteArray receiver = QFile::encodeName(QStringLiteral(QEL_TYPING_RECEIVER));
    writeScript(windowsPath("NOTEPAD.exe"),
                "exec '" + receiver + "' '" + QFile::encodeName(received()) + "' --refuse-focus\n");
    openEntries(kFriends);
    commands.setWindowWaitLimit(1500);
    TypingSession* session = startedSession(ui.menu26);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(waitForEnd(), TypingSession::Outcome::NoFocus);
    EXPECT_EQ(dialogs.boxes,
              std::vector<ShownBox>{notice("Helper: Copy to Notepad",
                                           "Nothing was typed into Notepad, because its window did not get the "
                                           "keyboard focus.")});
    EXPECT_EQ(receivedText(), QString());
}

// A terminal's editor would take the typed book for commands: the starter
// never falls back on one, and the command fails as for a missing editor.
TEST_F(X11Test, NotepadNeverStartsATerminalEditor)
{
    for (const char* name : {"find-program.sh", "NOTEPAD.exe"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QEL_PROGRAM_DIR "/windows/") + name, windowsPath(name)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
    const char* terminalPrograms[] = {"xterm", "x-terminal-emulator", "vi", "vim", "nano"};
    for (const char* name : terminalPrograms)
        writeScript(dir.filePath(QStringLiteral("bin/") + name), recorder(QStringLiteral("ran-") + name));
    openEntries(kFriends);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))));
    TypingSession* session = startedSession(ui.menu26);
    qputenv("PATH", path);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(waitForEnd(), TypingSession::Outcome::EditorEnded);
    EXPECT_EQ(
        dialogs.boxes,
        std::vector<ShownBox>{stopBox("Helper: Copy to Notepad",
                                      "Cannot Copy to Notepad. Make sure NOTEPAD.EXE is in the Windows directory.")});
    // A program that ran leaves its record (or, with no mv on this PATH, the
    // record's first part).
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("ran-*")}, QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorTest,
                         ::testing::Values(EditorCase{"NOTEPAD.exe", &test::MainControls::menu26},
                                           EditorCase{"write.exe", &test::MainControls::Menu25}),
                         [](const auto& p) { return std::string(p.param.file).substr(0, 5); });

}  // namespace
