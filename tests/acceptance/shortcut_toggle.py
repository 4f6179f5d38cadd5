#!/usr/bin/env python3
"""The global shortcut Ctrl+Alt+B pressed on the keyboard: with no browser
window it only writes its error line; otherwise a press hides the last active
window when it shows and brings it back when it is hidden, leaving the other
windows alone; once that window is closed, the shortcut acts on the remaining
one with the lowest id."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))


def visible(win):
    return desk.x.window(win.id).visible


def press():
    desk.x.key("ctrl+alt+b")


with desk.Program() as p:
    p.wait_launcher()
    info = p.invoke(desk.LAUNCHER, "get_runtime_info", {})
    c.equal((info["shortcut"], info["shortcutReady"]), ("Ctrl+Alt+B", True), "the shortcut is registered at start")

    # The very first synthetic key chord on a fresh X server is now and then
    # lost before it reaches any grab; press again (noted) rather than fail.
    for attempt in range(3):
        press()
        try:
            desk.wait_until(lambda: "GLOBAL_SHORTCUT_ERROR 当前没有浏览窗口" in p.stderr_text(), 10)
            break
        except desk.Timeout:
            desk.log("note the first press was not seen; pressing again")
    c.check("GLOBAL_SHORTCUT_ERROR 当前没有浏览窗口" in p.stderr_text(),
            "with no browser window a press writes its error line")
    c.check(desk.x.windows("^Wispane$", visible_only=True) and len(desk.x.windows("^页面 ", visible_only=True)) == 0,
            "and opens or hides nothing")

    _, first = p.open_window(srv.url("named.html?one"), "页面 one")
    press()
    c.wait(lambda: not visible(first), "a press hides the window")
    press()
    c.wait(lambda: visible(first), "the next press brings it back")

    _, second = p.open_window(srv.url("named.html?two"), "页面 two")
    press()
    c.wait(lambda: not visible(second), "with two windows a press hides the last active one")
    c.check(visible(first), "the other window stays")
    desk.tray.activate("显示全部窗口")
    c.wait(lambda: visible(second) and visible(first), "the tray shows both again")

    win = desk.x.window(second.id)
    bx, by = p.element_centre(p.toolbar(2), "#close-window-button")
    desk.x.click(win.x + bx, win.y + by)
    c.wait(lambda: not desk.x.windows("^页面 two$"), "the last active window is closed")
    press()
    c.wait(lambda: not visible(first), "then a press acts on the remaining window")
    press()
    c.wait(lambda: visible(first), "and brings it back")
    c.check(desk.x.windows("^Wispane$", visible_only=True), "the launcher was left alone")

sys.exit(c.done())
