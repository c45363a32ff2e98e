"""What a screen reader sees of the real program on the accessibility bus.

Run on an X server and a D-Bus session of its own:
    with-display dbus-run-session -- python3 accessibility_bus.py BUILD_DIR
Starts a copy of the program folder twice (a first run, then a run with
preferences and a default book), reads roles and names through AT-SPI as a
screen reader does, and drives the windows through the objects' actions.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def wait_for(predicate, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return None


def program():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "QelAddress":
            return app
    return None


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name, shown=None):
    for node in walk(root):
        if node.get_role_name() == role and node.get_name() == name and (shown is None or showing(node) == shown):
            return node
    return None


def window(app, name):
    """The shown top-level window of this name, as (role, node)."""
    for i in range(app.get_child_count()):
        w = app.get_child_at_index(i)
        if w is not None and w.get_name() == name and showing(w):
            return w
    return None


def press(root, role, name):
    node = wait_for(lambda: find(root, role, name))
    check(node is not None, "%s %r found" % (role, name))
    if node is None:
        return
    check(node.get_n_actions() > 0, "%s %r has an action" % (role, name))
    if node.get_n_actions() > 0:
        node.do_action(0)


def leave(app, w, role, name):
    """Presses the button that leaves window w and waits until it is gone (a
    button's action clicks it a moment later)."""
    title = w.get_name()
    press(w, role, name)
    check(wait_for(lambda: window(app, title) is None) is not None, "%r is left" % title)


def focus(proc, title):
    """Gives the program's window the input focus, as a click would (there
    is no window manager)."""
    ids = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(proc.pid), "--name",
                          "^%s$" % title], capture_output=True, text=True).stdout.split()
    check(len(ids) == 1, "one window %r on the screen" % title)
    if ids:
        subprocess.run(["xdotool", "windowfocus", "--sync", ids[0]], check=False)


def expect_window(app, name, role):
    w = wait_for(lambda: window(app, name))
    check(w is not None and w.get_role_name() == role,
          "window %r is a %s (is %s)" % (name, role, w.get_role_name() if w else "not shown"))
    return w


def expect_every_text_named(w, what):
    nameless = [n.get_role_name() for n in walk(w)
                if n.get_role_name() in ("text", "password text", "document frame") and not n.get_name()]
    check(nameless == [], "%s: every text has a name (nameless: %s)" % (what, nameless))


def start(folder):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               XDG_RUNTIME_DIR=os.path.join(folder, "runtime"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return subprocess.Popen([os.path.join(folder, "program", "qeladdress")], env=env, cwd=folder)





def program_folder(build, folder):
    target = os.path.join(folder, "program")
    os.makedirs(target)
    shutil.copy2(os.path.join(build, "qeladdress"), target)
    shutil.copy2(os.path.join(build, "qelhelp.html"), target)
    shutil.copytree(os.path.join(build, "windows"), os.path.join(target, "windows"))
    return target


def first_run(build, folder):
    program_folder(build, folder)
    proc = start(folder)
    try:
        app = wait_for(program)
        check(app is not None, "the first run is on the bus")
        if app is None:
            return
        expect_window(app, "QelAddress 2.0", "frame")
        personalize = expect_window(app, "Personalize QelAddress", "dialog")
        if personalize is not None:
            check(find(personalize, "text", "Your first and last name") is not None, "the name box is named")
    finally:
        proc.kill()
        proc.wait()


def with_book(build, folder):
    target = program_folder(build, folder)
    book = os.path.join(folder, "friends.qel")
    card = os.path.join(folder, "friends.vcf")
    with open(card, "w", newline="") as f:
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ash;Al;;;\r\nFN:Al Ash\r\n"
                "TEL;TYPE=HOME:716-555-0001\r\nEND:VCARD\r\n")
    subprocess.run([os.path.join(target, "qeladdress"), "import", "--format", "vcard", card, book], check=True,
                   stderr=subprocess.DEVNULL)
    with open(os.path.join(target, "qel20.pre"), "wb") as f:
        f.write(('"716","1","%s","ATH++","ATDT","","2","Ann Oak","9600","[Set Default in Preferences]",""\r\n'
                 % book).encode("cp1252"))
    proc = start(folder)
    try:
        app = wait_for(program)
        check(app is not None, "the program is on the bus")
        if app is None:
            return
        startup = expect_window(app, "QelAddress 2.0", "frame")
        if startup is None:
            return
        press(startup, "push button", "Cool!")
        main = wait_for(lambda: window(app, "QelAddress 2.0") if find(window(app, "QelAddress 2.0") or app,
                                                                        "text", "Last name") else None)
        check(main is not None and main.get_role_name() == "frame", "the main window is a frame")
        if main is None:
            return
        check(Atspi.Text.get_text(find(main, "text", "Last name"), 0, -1) == "Ash", "the last name reads Ash")
        expect_every_text_named(main, "main window")
        for name in ("Default book path (hidden)", "Field last focused (hidden)", "Search column (hidden)",
                     "First number: phone type code (hidden)", "Second number: phone type code (hidden)"):
            node = find(main, "text", name)
            check(node is not None and not showing(node), "%r is named and not shown" % name)

        press(main, "menu item", "About QelAddress")
        about = expect_window(app, "About QelAddress 2.0", "dialog")
        if about is not None:
            leave(app, about, "push button", "All-Righty-Then!")

        press(main, "menu item", "Default Fill Preferences")
        fill = expect_window(app, "AutoFill Preferences", "dialog")
        if fill is not None:
            expect_every_text_named(fill, "default fill")
            leave(app, fill, "push button", "Done")

        # The number's type first: a Dial button is usable only then.
        press(main, "radio button", "First number: Home")
        press(main, "push button", "Dial the first number")
        dialer = expect_window(app, "QelDialer", "dialog")
        if dialer is not None:
            expect_every_text_named(dialer, "dialer")
            leave(app, dialer, "push button", "Quit")

        # Help is for the active window.
        focus(proc, "QelAddress 2.0")
        press(main, "menu item", "Help...")
        help_window = expect_window(app, "QelAddress Help", "frame")
        if help_window is not None:
            document = find(help_window, "document frame", "Help text")
            check(document is not None, "the help text is a document")
            if document is not None:
                check("QelAddress 2.0 Help" in Atspi.Text.get_text(document, 0, 200),
                      "the help document's text is readable")
                links = [n.get_name() for n in walk(document) if n.get_role_name() == "link"]
                check("Navigation bar" in links and "Keyboard shortcuts" in links,
                      "the help document's links are listed (%d links)" % len(links))
                # Following a link near the end scrolls the text down to it.
                bars = [n for n in walk(document) if n.get_role_name() == "scroll bar" and showing(n)]
                check(len(bars) == 1, "the help text has one scroll bar shown")
                link = find(document, "link", "Keyboard shortcuts")
                if link is not None and bars:
                    before = Atspi.Value.get_current_value(bars[0])
                    link.do_action(0)
                    check(wait_for(lambda: Atspi.Value.get_current_value(bars[0]) > before + 1000) is not None,
                          "following a link scrolls to its topic")

        press(main, "menu item", "QelAddress Preferences")
        prefs = expect_window(app, "QelAddress Preferences", "dialog")
        if prefs is not None:
            expect_every_text_named(prefs, "preferences")
            node = find(prefs, "text", "Start mode (hidden)")
            check(node is not None and not showing(node), "the start mode is named and not shown")
    finally:
        proc.kill()
        proc.wait()


def main():
    build = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        first_run(build, os.path.join(folder, "first"))
        with_book(build, os.path.join(folder, "book"))
    if failures:
        print("%d failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
