#!/usr/bin/env python3
"""With two and with five browser windows, the window that hid itself (hide
mode leave, the pointer gone out) stays the one the global shortcut and a
second launch bring back, though the window manager hands the focus to
another browser window when it hides: the shortcut brings it back, the next
press hides it again, and a second launch brings it back. A window the user
then clicks, types in or switches to with Alt+Tab becomes the one they act
on."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
OUTSIDE = (1900, 1060)  # the screen's bottom-right corner, where no window is placed


def visible(win):
    return desk.x.window(win.id).visible


def press():
    desk.x.key("ctrl+alt+b")


def launch_again():
    second = desk.Program().start()
    status = second.wait_exit(60)
    if status != 0:
        desk.log(f"--- second launch's stderr ---\n{second.stderr_text()}")
    return status


def others_visible(target):
    return all(visible(w) for w in windows if w.id != target.id)


def shown_besides(target):
    return [w for w in windows if w.id != target.id and visible(w)]


def hide_by_leaving(a):
    """Switches to the window, goes into its page and out: it hides itself,
    and the window manager hands the focus to another browser window."""
    desk.x.activate(a.id)
    a = desk.x.window(a.id)
    desk.x.click(a.x + a.w // 2, a.y + a.h - 40)
    desk.x.move(*OUTSIDE)
    c.wait(lambda: not visible(a), f"{len(windows)} windows: the window hides once the pointer has left it", 10)
    ours = {w.id for w in windows if w.id != a.id}
    handed = desk.wait_until(lambda: desk.x.active() in ours and desk.x.active(), 10,
                             "the window manager to hand the focus to another browser window")
    return next(w for w in windows if w.id == handed)


def target_round(a):
    n = len(windows)
    handed_to = hide_by_leaving(a)
    press()
    c.wait(lambda: visible(a), f"{n} windows: the shortcut brings the window that hid back")
    c.check(others_visible(a), f"{n} windows: the others left alone")
    press()
    c.wait(lambda: not visible(a), f"{n} windows: the next press hides it again")
    c.check(desk.stays(lambda: others_visible(a), 1), f"{n} windows: the others stay")
    c.equal(launch_again(), 0, f"{n} windows: a second launch ends with status 0")
    c.wait(lambda: visible(a), f"{n} windows: a second launch brings the window that hid back")
    c.check(visible(handed_to), f"{n} windows: the window that got the focus was never hidden")
    return handed_to


def uncovered_point(win):
    """A point of the window's page that no other shown browser window covers:
    the window that came back may lie over part of it."""
    win = desk.x.window(win.id)
    others = [desk.x.window(w.id) for w in windows if w.id != win.id and visible(w)]
    for fy in (0.85, 0.6, 0.35):
        for fx in (0.5, 0.15, 0.85):
            px, py = win.x + int(win.w * fx), win.y + int(win.h * fy)
            if not any(o.x <= px < o.x + o.w and o.y <= py < o.y + o.h for o in others):
                return px, py
    raise AssertionError("every point of the window's page is covered by another window")


def shortcut_acts_on(win, what):
    others = shown_besides(win)
    press()
    c.wait(lambda: not visible(win), what)
    c.check(desk.stays(lambda: all(visible(w) for w in others), 1), what + ": the others stay")
    press()
    c.wait(lambda: visible(win), what + ": the next press brings it back")


windows = []
with desk.Program() as p:
    p.wait_launcher()
    for n in (1, 2):
        windows.append(p.open_window(srv.url(f"named.html?w{n}"), f"页面 w{n}")[1])
    launcher = desk.x.windows("^Wispane$", visible_only=True)[0]
    desk.x.close(launcher.id)  # only browser windows to switch between
    a = windows[0]
    desk.x.activate(a.id)
    a = desk.x.window(a.id)
    bx, by = p.element_centre(p.toolbar(1), "#hide-mode-button")
    desk.x.click(a.x + bx, a.y + by)
    c.wait(lambda: {r["id"]: r["hideMode"] for r in p.window_state()["windows"]}.get(1) == "leave",
           "the eye button switches window 1 to hide mode leave")

    b = target_round(a)

    # What the user does makes the window the one acted on.
    # The window that came back lies over the other one: hidden again, it
    # hands the focus over once more, and a click then still makes the other
    # window the one acted on.
    press()
    c.wait(lambda: not visible(a), "the shortcut hides the window that came back")
    desk.x.click(*uncovered_point(b))
    shortcut_acts_on(b, "a click in the other window: the shortcut hides that one")
    desk.tray.activate("显示全部窗口")
    desk.wait_until(lambda: visible(a) and visible(b), 10, "the tray to show both windows")
    b = hide_by_leaving(a)
    desk.x.type("x")
    shortcut_acts_on(b, "typing in the window that got the focus: the shortcut hides that one")
    desk.tray.activate("显示全部窗口")
    desk.wait_until(lambda: visible(a) and visible(b), 10, "the tray to show both windows")
    before = desk.wait_until(lambda: desk.x.active() in (a.id, b.id) and desk.x.active(), 10,
                             "a browser window to have the focus")
    desk.x.key("alt+Tab")
    desk.wait_until(lambda: desk.x.active() in (a.id, b.id) and desk.x.active() != before, 10,
                    "Alt+Tab to switch to the other window")
    switched = next(w for w in windows if w.id == desk.x.active())
    shortcut_acts_on(switched, "a window switched to with Alt+Tab: the shortcut hides that one")

    for n in (3, 4, 5):
        windows.append(p.open_window(srv.url(f"named.html?w{n}"), f"页面 w{n}")[1])
    target_round(a)

    c.check("GLOBAL_SHORTCUT_ERROR" not in p.stderr_text(), "no press failed")

sys.exit(c.done())
