#!/usr/bin/env python3
"""A click on the toolbar's title block moves the window only while the button
is still held: a tap (a press released after 1 to 10 ms, as a touchpad gives
it) or a quick click leaves the window where it was, and the window does not
follow the pointer afterwards; a press held and moved still drags it."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
TIMED_PRESS = os.environ["WISPANE_TIMED_PRESS"]


def place(win):
    now = desk.x.window(win.id)
    return now.x, now.y


def handle(p, win):
    x, y = p.element_centre(p.toolbar(1), "#window-drag-handle")
    return win.x + int(x), win.y + int(y)


def drag_asked(p):
    """How many drags the toolbar page has asked for (its command calls)."""
    return p.eval(p.toolbar(1), "window.__drags || 0")


with desk.Program() as p:
    p.wait_launcher()
    _, win = p.open_window(srv.url("named.html?tap"), "页面 tap")
    toolbar = p.toolbar(1)
    desk.wait_until(lambda: p.eval(toolbar, "!!document.querySelector('#window-drag-handle')"), what="the toolbar")
    # Count the presses the page turns into a drag request, so that a tap the
    # page never saw cannot pass for one that left the window alone.
    p.eval(toolbar, "document.querySelector('#window-drag-handle').addEventListener('pointerdown',"
                    " () => { window.__drags = (window.__drags || 0) + 1; }, true), true")
    start = place(win)
    for hold_ms in (1, 5, 10, 50, 1, 5, 10, 50):
        asked = drag_asked(p)
        x, y = handle(p, win)
        desk.x.move(x, y)
        subprocess.run([TIMED_PRESS, str(hold_ms)], check=True, timeout=10)
        desk.wait_until(lambda: drag_asked(p) > asked, what=f"the {hold_ms} ms tap to reach the page")
        # Where a move had started, the window would now follow the pointer.
        for dx, dy in ((40, 30), (120, 90), (200, 150)):
            desk.x.move(x + dx, y + dy)
        c.check(desk.stays(lambda: place(win) == start, 1.5),
                f"after a {hold_ms} ms tap the window stays where it was and does not follow the pointer "
                f"(at {place(win)}, was {start})")
        if place(win) != start:
            desk.x.click(x + 200, y + 150)  # a click ends a move the window manager kept going
            win = desk.x.window(win.id)
            start = place(win)

    # A press held and moved is a drag.
    x, y = handle(p, win)
    desk.x.drag((x, y), (x - 200, y + 100), hold=0.4)
    c.wait(lambda: place(win)[0] < start[0] - 120 and place(win)[1] > start[1] + 40, "a held press drags the window")
    moved = place(win)
    desk.x.move(x - 50, y + 250)
    c.check(desk.stays(lambda: place(win) == moved, 1.0), "and the window stays where the drag left it")

sys.exit(c.done())
