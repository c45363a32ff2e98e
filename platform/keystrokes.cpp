#include "platform/keystrokes.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <climits>
#include <deque>
#include <map>
#include <vector>

// The X headers define macros (None, Bool, Status, KeyPress...) that clash with
// Qt's names, so they come after every Qt header.
extern "C" {
#include <xdo.h>
}
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

namespace qel {

namespace {

// Xlib's default error handler ends the program; a window that closes while
// we type into it must only end the typing.
int g_xErrors = 0;
int countXError(Display*, XErrorEvent*)
{
    ++g_xErrors;
    return 0;
}

class TrapXErrors {
public:
    explicit TrapXErrors(Display* display) : display_(display)
    {
        g_xErrors = 0;
        previous_ = XSetErrorHandler(countXError);
    }
    ~TrapXErrors()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    // True when a request since the trap was set failed.
    bool failed()
    {
        XSync(display_, False);
        return g_xErrors > 0;
    }

private:
    Display* display_;
    XErrorHandler previous_;
};

// The key symbol that types a character: Latin-1 characters have their own
// code as symbol, every other character its Unicode symbol. A line break is
// Enter; other control characters have none.
KeySym keysymOf(char32_t c)
{
    if (c == U'\r' || c == U'\n')
        return XK_Return;
    if (c == U'\t')
        return XK_Tab;
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return NoSymbol;
    if (c <= 0xff)
        return KeySym(c);
    return KeySym(0x01000000 | c);
}

}  // namespace

struct KeystrokeSender::Impl {
    using Clock = std::chrono::steady_clock;
    // A key that gives a symbol: its code, and whether Shift is held for it.
    struct Key {
        KeyCode code = 0;
        bool shift = false;
    };
    // A spare key this program has bound for a character the map lacks.
    struct Lent {
        KeySym symbol = NoSymbol;
        Clock::time_point boundAt;
        Clock::time_point pressedAt;
        unsigned long ping = 0;  // the ping sent after its last press; 0 if none
    };
    struct Ping {
        unsigned long stamp = 0;
        Window window = 0;
        Clock::time_point sentAt;
    };

    Display* display = nullptr;
    int minCode = 0;
    int maxCode = 0;
    int xkbEvent = -1;  // the XKB extension's event code
    XkbDescPtr xkb = nullptr;
    QHash<KeySym, Key> keys;  // from the map as the server holds it
    std::vector<KeyCode> spares;  // keys without a symbol of their own, lent ones included
    std::map<KeyCode, Lent> lent;
    QHash<KeySym, int> remaining;  // presses still to come, as prepare() counted them
    int pause = 0;
    Clock::time_point noSpareSince;

    // A program reads its events in turn, and answers a ping when it comes
    // to it: once it has answered, it has read the presses sent before the
    // ping with the map they were meant for, and their keys may be bound
    // again.
    Atom wmProtocols = 0;
    Atom netWmPing = 0;
    bool watchingRoot = false;  // the answers go to the root window
    unsigned long pingsSent = 0;  // the stamp of the last ping
    unsigned long pingsAnswered = 0;  // the stamp of the last ping answered
    std::deque<Ping> unanswered;
    // False once a ping has gone unanswered for kPongLimit: the program is
    // not waited for then, until it answers again.
    bool answers = true;
    Window focusSeen = 0;  // the focus window pingTarget() last looked at
    Window pingWindow = 0;  // and the window it found to ping there

    ~Impl()
    {
        if (xkb)
            XkbFreeKeyboard(xkb, 0, True);
    }

    // Reads the keyboard map again, and what each key gives in the present
    // group and with the locks (Caps Lock, Num Lock) as they are.
    void loadMap()
    {
        if (xkb)
            XkbFreeKeyboard(xkb, 0, True);
        keys.clear();
        spares.clear();
        xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
        if (!xkb)
            return;
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        const unsigned int base = XkbBuildCoreState(state.locked_mods & ~ShiftMask, state.group);
        for (int code = minCode; code <= maxCode; ++code) {
            const auto keycode = KeyCode(code);
            bool empty = true;
            for (int i = 0; i < XkbKeyNumSyms(xkb, keycode); ++i)
                empty = empty && XkbKeySymsPtr(xkb, keycode)[i] == NoSymbol;
            if (empty || lent.count(keycode)) {
                spares.push_back(keycode);
                if (empty)
                    continue;
            }
            for (bool shift : {false, true}) {
                KeySym symbol = NoSymbol;
                unsigned int used = 0;
                if (!XkbTranslateKeyCode(xkb, keycode, base | (shift ? ShiftMask : 0), &used, &symbol)
                    || symbol == NoSymbol)
                    continue;
                const auto known = keys.constFind(symbol);
                if (known == keys.cend() || (known->shift && !shift))
                    keys.insert(symbol, {keycode, shift});
            }
        }
        // A lent key that the map no longer holds as bound (another program
        // set a map of its own) is lent no more.
        for (auto it = lent.begin(); it != lent.end();) {
            const auto key = keys.constFind(it->second.symbol);
            if (key == keys.cend() || key->code != it->first)
                it = lent.erase(it);
            else
                ++it;
        }
    }
    // Takes in the notices of a changed keyboard map, ours or another
    // program's; reads the map again after any.
    void takeMapNotices(bool reload)
    {
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                reload = true;
            } else if (event.type == xkbEvent) {
                reload = true;
            } else if (event.type == ClientMessage) {
                takePong(event.xclient);
            }
        }
        if (reload || !xkb)
            loadMap();
    }
    // An answer to one of our pings: its stamp and window as we sent them.
    void takePong(const XClientMessageEvent& message)
    {
        if (message.message_type != wmProtocols || message.format != 32 || Atom(message.data.l[0]) != netWmPing)
            return;
        const auto stamp = static_cast<unsigned long>(message.data.l[1]);
        const auto window = static_cast<Window>(message.data.l[2]);
        const auto sent = std::find_if(unanswered.begin(), unanswered.end(),
                                       [&](const Ping& p) { return p.stamp == stamp && p.window == window; });
        if (sent == unanswered.end())
            return;  // another program's ping, or one answered already
        // The answers come in turn: the earlier pings are answered with it.
        unanswered.erase(unanswered.begin(), sent + 1);
        pingsAnswered = std::max(pingsAnswered, stamp);
        answers = true;
    }
    // The top-level window of the program that has the keyboard focus, when
    // it answers pings; 0 when it does not (then only time can tell when it
    // has read its keys).
    Window pingTarget()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus == None || focus == PointerRoot)
            return 0;
        if (focus == focusSeen)
            return pingWindow;
        focusSeen = focus;
        pingWindow = 0;
        // The focus may be on a window inside the program's top-level one,
        // which names the protocols it speaks.
        const Window root = DefaultRootWindow(display);
        for (Window w = focus; w && w != root; w = tree(w).parent) {
            const auto protocols = property(w, "WM_PROTOCOLS", XA_ATOM, 64);
            if (!protocols.empty()) {
                if (std::find(protocols.begin(), protocols.end(), netWmPing) != protocols.end())
                    pingWindow = w;
                break;
            }
        }
        return pingWindow;
    }
    // Pings the window; its stamp, or 0 when it could not be sent (the
    // window has gone).
    unsigned long ping(Window window)
    {
        TrapXErrors trap(display);
        if (!watchingRoot) {
            // The answers go to the root's watchers of one of two kinds:
            // Qt sends them to the root's own (structure) ones, GTK to those
            // of its children (substructure), with the window manager's kind.
            XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);
            watchingRoot = true;
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = wmProtocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(netWmPing);
        event.xclient.data.l[1] = long(pingsSent + 1);  // stands in for a time, which the program only echoes
        event.xclient.data.l[2] = long(window);
        XSendEvent(display, window, False, NoEventMask, &event);
        if (trap.failed())
            return 0;
        ++pingsSent;
        // A program that answers no more keeps no more than this many.
        if (unanswered.size() >= 1000)
            unanswered.pop_front();
        unanswered.push_back({pingsSent, window, Clock::now()});
        return pingsSent;
    }
    // True when the program may be taken to have read the last press of the
    // key: it answered the ping sent after it, or cannot be asked.
    bool readBy(const Lent& loan, Clock::time_point now)
    {
        if (answers && !unanswered.empty() && now - unanswered.front().sentAt > kPongLimit)
            answers = false;
        return loan.ping == 0 || loan.ping <= pingsAnswered || !answers;
    }
    bool lookUp(KeySym symbol, Key& key) const
    {
        const auto found = keys.constFind(symbol);
        if (found == keys.cend() || found->code == 0)
            return false;
        key = *found;
        return !key.shift || keys.contains(XK_Shift_L) || keys.contains(XK_Shift_R);
    }
    KeyCode shiftKey() const
    {
        const auto found = keys.constFind(XK_Shift_L);
        return found != keys.cend() ? found->code : keys.value(XK_Shift_R).code;
    }
    // Binds spare keys to as many of these symbols as can be had now: free
    // ones first, then lent ones whose character is wanted least and was
    // last pressed long enough ago. Gives how long to wait before a lent key
    // could be had when none could.
    int bind(const std::vector<KeySym>& wanted)
    {
        const auto now = Clock::now();
        int wait = 0;
        bool changed = false;
        for (KeySym symbol : wanted) {
            KeyCode code = 0;
            for (KeyCode spare : spares) {
                if (!lent.count(spare)) {
                    code = spare;
                    break;
                }
            }
            if (!code) {
                // The other program may still be reading presses of a key
                // pressed a moment ago; it must not read them with the new
                // symbol.
                int fewest = INT_MAX;
                for (const auto& [candidate, loan] : lent) {
                    if (std::find(wanted.begin(), wanted.end(), loan.symbol) != wanted.end()
                        && loan.boundAt + kSettle > now)
                        continue;  // bound for this text just now
                    const auto since = now - loan.pressedAt;
                    if (since < kReuseHold) {
                        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kReuseHold - since);
                        wait = wait ? std::min(wait, int(left.count()) + 1) : int(left.count()) + 1;
                        continue;
                    }
                    if (!readBy(loan, now)) {
                        wait = wait ? std::min(wait, kPongPoll) : kPongPoll;
                        continue;
                    }
                    const int uses = remaining.value(loan.symbol);
                    if (uses < fewest) {
                        fewest = uses;
                        code = candidate;
                    }
                }
            }
            if (!code)
                break;
            // The same symbol with and without Shift, so no modifier matters.
            KeySym symbols[2] = {symbol, symbol};
            XChangeKeyboardMapping(display, code, 2, symbols, 1);
            lent[code] = {symbol, now, Clock::time_point()};
            changed = true;
        }
        if (changed) {
            takeMapNotices(true);
            return int(std::chrono::duration_cast<std::chrono::milliseconds>(kSettle).count());
        }
        return wait;
    }
    // How long a key bound for a character rests before it is pressed, and
    // how long after its last press it is kept before it is bound again:
    // the other program reads its events in turn and the new map when it
    // comes to the notice of the change.
    static constexpr std::chrono::milliseconds kSettle{30};
    static constexpr std::chrono::milliseconds kReuseHold{150};
    // How long a program that answers pings is waited for, when it has not
    // answered, before its keys are bound again all the same; and how often
    // its answer is looked for meanwhile.
    static constexpr std::chrono::milliseconds kPongLimit{3000};
    static constexpr int kPongPoll = 5;

    xdo_t* newXdo() const
    {
        xdo_t* x = xdo_new_with_opened_display(display, XDisplayString(display), 0);
        if (x)
            x->quiet = 1;
        return x;
    }
    // The values of a window's property of 32-bit items of this type; none
    // when it has no such property.
    std::vector<unsigned long> property(Window window, const char* name, Atom type, long most) const
    {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, most, False, type, &actualType,
                               &format, &count, &after, &data)
                == Success
            && data && actualType == type && format == 32) {
            // Xlib hands 32-bit items over as longs.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        if (data)
            XFree(data);
        return values;
    }
    // True when a window manager runs that activates windows on request.
    bool managerActivates() const
    {
        const Atom activate = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        const auto supported = property(DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM, 4096);
        return std::find(supported.begin(), supported.end(), activate) != supported.end();
    }
    // The process id that the window's owner filed on it; 0 if none.
    qint64 pidOf(Window window) const
    {
        const auto pid = property(window, "_NET_WM_PID", XA_CARDINAL, 1);
        return pid.size() == 1 ? qint64(pid[0]) : 0;
    }
    // A window's place in the tree; no parent and no children when it has
    // gone.
    struct Tree {
        Window parent = 0;
        std::vector<Window> children;
    };
    Tree tree(Window window) const
    {
        Window root = 0;
        Tree t;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &t.parent, &children, &count))
            return {};
        if (children) {
            t.children.assign(children, children + count);
            XFree(children);
        }
        return t;
    }
    // A window shown on screen, this one or one inside it, that one of these
    // processes owns; 0 if none. Windows come and go meanwhile: every step
    // checks its answer (the library's own search does not, and fails when
    // a window closes under it).
    Window viewableWindowOf(Window window, const QList<qint64>& pids, int depth) const
    {
        constexpr int kDepth = 4;  // the program's window in a manager's frames
        if (depth > 0) {
            const qint64 pid = pidOf(window);
            XWindowAttributes attributes;
            if (pid && pids.contains(pid) && XGetWindowAttributes(display, window, &attributes)
                && attributes.map_state == IsViewable)
                return window;
        }
        if (depth == kDepth)
            return 0;
        for (Window child : tree(window).children)
            if (const Window found = viewableWindowOf(child, pids, depth + 1))
                return found;
        return 0;
    }
    // The process of this window or of a window inside it, this many levels
    // down: a window manager's frame holds the program's window.
    qint64 pidWithin(Window window, int levels) const
    {
        if (const qint64 pid = pidOf(window))
            return pid;
        if (levels == 0)
            return 0;
        for (Window child : tree(window).children)
            if (const qint64 pid = pidWithin(child, levels - 1))
                return pid;
        return 0;
    }
};

XDisplayState xDisplayState()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return XDisplayState::NotSet;
    // A busy server may turn a connection away for a moment (its clients
    // at their limit): only one that keeps refusing is silent.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0)
            ::usleep(200 * 1000);
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return XDisplayState::Answers;
        }
    }
    return XDisplayState::Silent;
}

KeystrokeSender::KeystrokeSender() : d_(std::make_unique<Impl>())
{
    d_->display = XOpenDisplay(nullptr);
    if (!d_->display)
        throw KeystrokeError("There is no X display to type into.");
    XDisplayKeycodes(d_->display, &d_->minCode, &d_->maxCode);
    int opcode = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(d_->display, &opcode, &d_->xkbEvent, &error, &major, &minor))
        d_->xkbEvent = -1;
    d_->wmProtocols = XInternAtom(d_->display, "WM_PROTOCOLS", False);
    d_->netWmPing = XInternAtom(d_->display, "_NET_WM_PING", False);
}

KeystrokeSender::~KeystrokeSender()
{
    if (!d_->lent.empty()) {
        TrapXErrors trap(d_->display);
        for (const auto& loan : d_->lent) {
            KeySym nothing[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(d_->display, loan.first, 2, nothing, 1);
        }
    }
    if (d_->xkb) {
        XkbFreeKeyboard(d_->xkb, 0, True);
        d_->xkb = nullptr;
    }
    XCloseDisplay(d_->display);
}

unsigned long KeystrokeSender::findWindow(const QList<qint64>& pids)
{
    TrapXErrors trap(d_->display);
    return d_->viewableWindowOf(DefaultRootWindow(d_->display), pids, 0);
}

bool KeystrokeSender::windowExists(unsigned long window)
{
    TrapXErrors trap(d_->display);
    XWindowAttributes attributes;
    return XGetWindowAttributes(d_->display, Window(window), &attributes) && !trap.failed();
}

void KeystrokeSender::giveFocus(unsigned long window)
{
    xdo_t* x = d_->newXdo();
    if (!x)
        throw KeystrokeError("The X display cannot take keystrokes.");
    TrapXErrors trap(d_->display);
    // A window manager decides the focus itself and is asked; without one
    // the server's focus is set directly.
    if (!d_->managerActivates() || xdo_activate_window(x, Window(window)) != XDO_SUCCESS)
        XSetInputFocus(d_->display, Window(window), RevertToParent, CurrentTime);
    XSync(d_->display, False);
    xdo_free(x);
}

qint64 KeystrokeSender::focusedProcess()
{
    TrapXErrors trap(d_->display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d_->display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return 0;
    // The focus may be on a window inside the program's own, or on the frame
    // that a window manager put round it: look up to the top, and a little
    // way down from each step, but never among the root's other windows.
    const Window root = DefaultRootWindow(d_->display);
    for (Window w = focus; w && w != root; w = d_->tree(w).parent) {
        if (const qint64 pid = d_->pidWithin(w, 2))
            return trap.failed() ? 0 : pid;
    }
    return 0;
}

void KeystrokeSender::prepare(const QString& text)
{
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (!XQueryExtension(d_->display, "XTEST", &opcode, &event, &error))
        throw KeystrokeError("The X display cannot take keystrokes (its XTEST extension is missing).");
    TrapXErrors trap(d_->display);
    d_->takeMapNotices(true);
    d_->remaining.clear();
    for (uint c : text.toUcs4()) {
        if (const KeySym symbol = keysymOf(c))
            ++d_->remaining[symbol];
    }
    std::vector<KeySym> missing;
    Impl::Key key;
    for (auto it = d_->remaining.cbegin(); it != d_->remaining.cend(); ++it)
        if (!d_->lookUp(it.key(), key))
            missing.push_back(it.key());
    std::stable_sort(missing.begin(), missing.end(),
                     [&](KeySym a, KeySym b) { return d_->remaining.value(a) > d_->remaining.value(b); });
    d_->bind(missing);
}

int KeystrokeSender::pause() const
{
    return d_->pause;
}

int KeystrokeSender::type(const QString& text)
{
    if (!d_->xkb)
        prepare(text);
    TrapXErrors trap(d_->display);
    d_->pause = 0;
    // Another program may have set a keyboard map of its own meanwhile.
    d_->takeMapNotices(false);
    const auto now = Impl::Clock::now();
    const KeyCode shift = d_->shiftKey();
    bool shifted = false;
    int done = 0;
    std::vector<KeySym> missing;
    std::vector<KeyCode> lentPressed;
    for (int i = 0; i < text.size();) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
            ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
            : text.at(i).unicode();
        int units = c > 0xffff ? 2 : 1;
        if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            units = 2;
        const KeySym symbol = keysymOf(c);
        Impl::Key key;
        const bool known = symbol && d_->lookUp(symbol, key);
        if (!missing.empty() || (symbol && !known)) {
            // From the first character without a key on, the rest is only
            // looked at, for the keys to bind before the next call.
            if (symbol && !known && std::find(missing.begin(), missing.end(), symbol) == missing.end())
                missing.push_back(symbol);
            i += units;
            continue;
        }
        if (known) {
            const auto loan = d_->lent.find(key.code);
            if (loan != d_->lent.end() && loan->second.boundAt + Impl::kSettle > now) {
                // Bound a moment ago: the other program is to read the new
                // map before the key comes.
                const auto left = loan->second.boundAt + Impl::kSettle - now;
                d_->pause = 1 + int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
                break;
            }
            if (key.shift != shifted) {
                XTestFakeKeyEvent(d_->display, shift, key.shift ? True : False, CurrentTime);
                shifted = key.shift;
            }
            XTestFakeKeyEvent(d_->display, key.code, True, CurrentTime);
            XTestFakeKeyEvent(d_->display, key.code, False, CurrentTime);
            if (loan != d_->lent.end()) {
                loan->second.pressedAt = now;
                lentPressed.push_back(key.code);
            }
            auto left = d_->remaining.find(symbol);
            if (left != d_->remaining.end() && *left > 0)
                --*left;
        }
        // Other control characters have no key; they are left out.
        i += units;
        done = i;
    }
    if (shifted)
        XTestFakeKeyEvent(d_->display, shift, False, CurrentTime);
    // Once the server has taken the keys they have gone to the window that
    // had the focus then, the one the caller checked.
    if (trap.failed())
        throw KeystrokeError("The keystrokes could not be sent.");
    if (!lentPressed.empty()) {
        // Pinged after the keys, the program answers once it has read them.
        const Window target = d_->pingTarget();
        const unsigned long stamp = target ? d_->ping(target) : 0;
        for (KeyCode code : lentPressed)
            d_->lent[code].ping = stamp;
    }
    if (done > 0)
        d_->noSpareSince = Impl::Clock::time_point();
    if (!missing.empty() && d_->pause == 0) {
        d_->pause = d_->bind(missing);
        if (done == 0 && d_->pause == 0) {
            // No key can be had now: another program may be holding the
            // spare ones for a while, but not for ever.
            if (d_->noSpareSince == Impl::Clock::time_point())
                d_->noSpareSince = now;
            else if (now - d_->noSpareSince > std::chrono::seconds(10))
                throw KeystrokeError("The keyboard map has no spare key for the characters it lacks.");
            d_->pause = 100;
        }
    }
    return done;
}

}  // namespace qel
