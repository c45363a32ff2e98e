#include "platform/keystrokes.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <vector>

// The X headers define macros (None, Bool, Status, KeyPress...) that clash with
// Qt's names, so they come after every Qt header.
extern "C" {
#include <xdo.h>
}
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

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

// The key symbol that produces a character: Latin-1 characters have their own
// code as symbol, every other character its Unicode symbol.
KeySym keysymOf(char32_t c)
{
    if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff))
        return KeySym(c);
    if (c == U'\t')
        return XK_Tab;
    return KeySym(0x01000000 | c);
}

bool isPlainAscii(char32_t c)
{
    return c >= 0x20 && c <= 0x7e;
}

}  // namespace

struct KeystrokeSender::Impl {
    Display* display = nullptr;
    xdo_t* xdo = nullptr;  // made once the keys are bound, so that it knows them
    int minCode = 0;
    int maxCode = 0;
    std::vector<KeyCode> lent;  // spare keys bound by prepare()

    xdo_t* newXdo() const
    {
        xdo_t* x = xdo_new_with_opened_display(display, XDisplayString(display), 0);
        if (x)
            x->quiet = 1;
        return x;
    }
    void sendKeysym(KeySym symbol)
    {
        const char* name = XKeysymToString(symbol);
        if (!name)
            return;
        xdo_send_keysequence_window(xdo, CURRENTWINDOW, name, 0);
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

KeystrokeSender::KeystrokeSender() : d_(std::make_unique<Impl>())
{
    d_->display = XOpenDisplay(nullptr);
    if (!d_->display)
        throw KeystrokeError("There is no X display to type into.");
    XDisplayKeycodes(d_->display, &d_->minCode, &d_->maxCode);
}

KeystrokeSender::~KeystrokeSender()
{
    if (d_->xdo)
        xdo_free(d_->xdo);
    if (!d_->lent.empty()) {
        TrapXErrors trap(d_->display);
        for (KeyCode code : d_->lent) {
            KeySym nothing[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(d_->display, code, 2, nothing, 1);
        }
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
    xdo_t* own = d_->xdo ? nullptr : d_->newXdo();
    xdo_t* x = d_->xdo ? d_->xdo : own;
    if (!x)
        throw KeystrokeError("The X display cannot take keystrokes (its XTEST extension is missing).");
    TrapXErrors trap(d_->display);
    // A window manager decides the focus itself and is asked; without one
    // the server's focus is set directly.
    if (!d_->managerActivates() || xdo_activate_window(x, Window(window)) != XDO_SUCCESS)
        XSetInputFocus(d_->display, Window(window), RevertToParent, CurrentTime);
    XSync(d_->display, False);
    if (own)
        xdo_free(own);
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
    if (d_->xdo)
        return;
    QSet<char32_t> missing;
    const QList<uint> characters = text.toUcs4();
    for (uint c : characters) {
        if (c == '\n' || c == '\r')
            continue;
        if (XKeysymToKeycode(d_->display, keysymOf(c)) == 0)
            missing.insert(c);
    }
    if (!missing.isEmpty()) {
        TrapXErrors trap(d_->display);
        int perCode = 0;
        const int count = d_->maxCode - d_->minCode + 1;
        KeySym* map = XGetKeyboardMapping(d_->display, KeyCode(d_->minCode), count, &perCode);
        auto next = missing.cbegin();
        for (int i = 0; map && i < count && next != missing.cend(); ++i) {
            bool spare = true;
            for (int j = 0; j < perCode; ++j)
                spare = spare && map[i * perCode + j] == NoSymbol;
            if (!spare)
                continue;
            // The same symbol with and without Shift, so no modifier matters.
            KeySym symbols[2] = {keysymOf(*next), keysymOf(*next)};
            const KeyCode code = KeyCode(d_->minCode + i);
            XChangeKeyboardMapping(d_->display, code, 2, symbols, 1);
            d_->lent.push_back(code);
            ++next;
        }
        if (map)
            XFree(map);
        // Characters beyond the spare keys are left to the library's own
        // binding at the moment of the press.
    }
    // Our own connection learns the new map from its notices; without them
    // Xlib would still look keys up in the map it read before.
    XSync(d_->display, False);
    while (XPending(d_->display)) {
        XEvent event;
        XNextEvent(d_->display, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
    }
    d_->xdo = d_->newXdo();
    if (!d_->xdo)
        throw KeystrokeError("The X display cannot take keystrokes (its XTEST extension is missing).");
}

void KeystrokeSender::type(const QString& text)
{
    if (!d_->xdo)
        prepare(text);
    TrapXErrors trap(d_->display);

    // Runs of plain ASCII go to the library's text typing; it reads its text
    // in the locale's encoding, where ASCII is safe. Every other character is
    // sent as its key symbol, which no locale can garble.
    const QList<uint> characters = text.toUcs4();
    QByteArray run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        xdo_enter_text_window(d_->xdo, CURRENTWINDOW, run.constData(), 0);
        run.clear();
    };
    for (int i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (isPlainAscii(c)) {
            run += char(c);
            continue;
        }
        flush();
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < characters.size() && characters[i + 1] == '\n')
                ++i;
            d_->sendKeysym(XK_Return);
        } else if (c >= 0x20 || c == '\t') {
            d_->sendKeysym(keysymOf(c));
        }
        // Other control characters have no key; they are left out.
    }
    flush();
    // Once the server has taken the keys they have gone to the window that
    // had the focus then, the one the caller checked.
    if (trap.failed())
        throw KeystrokeError("The keystrokes could not be sent.");
}

}  // namespace qel
