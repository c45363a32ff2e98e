#include "platform/keystrokes.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdlib>
#include <vector>

// The X headers define macros (None, Bool, Status, KeyPress...) that clash with
// Qt's names, so they come after every Qt header.
extern "C" {
#include <xdo.h>
}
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
    void sendKeysym(Window window, KeySym symbol)
    {
        const char* name = XKeysymToString(symbol);
        if (!name)
            return;
        xdo_send_keysequence_window(xdo, window, name, 0);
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
    xdo_t* search = d_->newXdo();
    if (!search)
        throw KeystrokeError("The X display cannot take keystrokes (its XTEST extension is missing).");
    TrapXErrors trap(d_->display);
    Window found = 0;
    for (qint64 pid : pids) {
        xdo_search_t query{};
        query.pid = int(pid);
        query.max_depth = -1;
        query.only_visible = 1;
        query.require = xdo_search_t::SEARCH_ALL;
        query.searchmask = SEARCH_PID | SEARCH_ONLYVISIBLE;
        Window* windows = nullptr;
        unsigned int count = 0;
        xdo_search_windows(search, &query, &windows, &count);
        if (count > 0)
            found = windows[0];
        std::free(windows);
        if (found)
            break;
    }
    xdo_free(search);
    return found;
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

void KeystrokeSender::type(unsigned long window, const QString& text)
{
    if (!d_->xdo)
        prepare(text);
    TrapXErrors trap(d_->display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d_->display, Window(window), &attributes) || trap.failed())
        throw KeystrokeError("The window to type into has gone.");

    // Runs of plain ASCII go to the library's text typing; it reads its text
    // in the locale's encoding, where ASCII is safe. Every other character is
    // sent as its key symbol, which no locale can garble.
    const QList<uint> characters = text.toUcs4();
    QByteArray run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        xdo_enter_text_window(d_->xdo, Window(window), run.constData(), 0);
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
            d_->sendKeysym(Window(window), XK_Return);
        } else if (c >= 0x20 || c == '\t') {
            d_->sendKeysym(Window(window), keysymOf(c));
        }
        // Other control characters have no key; they are left out.
    }
    flush();
    XFlush(d_->display);
    if (trap.failed())
        throw KeystrokeError("The keystrokes could not be sent to the window.");
}

}  // namespace qel
