#!/usr/bin/env python3
"""Hide mode "leave" around a drag of the toolbar, which the window manager
carries out while it holds the pointer: the dragged window stays while the
pointer rests in it afterwards, and hides as soon as the pointer leaves."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
OUTSIDE = (1900, 1060)  # near the bottom-right corner of the 1920 x 1080 screen, away from every window


def window(win):
    return desk.x.window(win.id)


def handle(p, win):
    x, y = p.element_centre(p.toolbar(1), "#window-drag-handle")
    return win.x + x, win.y + y


with desk.Program() as p:
    p.wait_launcher()
    _, win = p.open_window(srv.url("named.html?drag"), "页面 drag")
    c.equal(p.invoke(p.toolbar(1), "set_browser_hide_mode", {"hideMode": "leave"}), "leave", "hide mode leave")
    # Into the page and out again: it hides, the watcher works.
    desk.x.move(win.x + win.w // 2, win.y + win.h // 2)
    desk.wait_until(lambda: desk.x.pointer() == (win.x + win.w // 2, win.y + win.h // 2), what="the pointer in")
    desk.x.move(*OUTSIDE)
    c.wait(lambda: not window(win).visible, "the window hides once the pointer has left it", timeout=10)

    desk.tray.activate("显示全部窗口")
    c.wait(lambda: window(win).visible, "the tray shows it again")
    win = window(win)
    start = handle(p, win)
    desk.x.drag(start, (start[0] - 200, start[1] + 100), hold=0.4)
    desk.wait_until(lambda: window(win).x < win.x - 120, what="the window to follow the drag")
    c.check(desk.stays(lambda: window(win).visible, 2.0), "after the drag the window stays while the pointer is in it")
    left = time.monotonic()
    desk.x.move(*OUTSIDE)
    c.wait(lambda: not window(win).visible, "the dragged window hides once the pointer has left it", timeout=10)
    desk.log(f"note hidden {time.monotonic() - left:.2f} s after the pointer left")
    c.check("AUTO_HIDE_ERROR" not in p.stderr_text(), "no auto-hide error line")

sys.exit(c.done())
