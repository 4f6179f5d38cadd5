#!/usr/bin/env python3
"""Two monitors side by side (1000 x 1000 each). A browser window that the user
dragged or the window manager moved to another monitor, then hid, is brought
back by the shortcut, the tray's "显示全部窗口" and a second launch according to
where it really was: centred on the pointer's monitor when it was on the
other one, left in place when it was already on the pointer's monitor."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
c = desk.Checks()
srv = desk.PageServer(os.path.join(HERE, "pages"))
LEFT, RIGHT = (0, 0, 1000, 1000), (1000, 0, 1000, 1000)
env = {"LD_PRELOAD": os.environ["WISPANE_SPLIT_MONITORS_LIB"],
       "WISPANE_SPLIT_MONITORS": "1000x1000+0+0,1000x1000+1000+0"}
TOOLBAR = "index.html?view=browser&browserId=1"


def centred_in(area, w, h):
    return (area[0] + (area[2] - w) // 2, area[1] + (area[3] - h) // 2)


def monitor_of(win):
    """The monitor holding most of the window."""
    return RIGHT if win.x + win.w / 2 >= 1000 else LEFT


def wm_move(win, x, y):
    subprocess.run(["xdotool", "windowmove", str(win.id), str(x), str(y)], check=True)
    return desk.wait_until(lambda: (lambda w: w if (w.x, w.y) == (x, y) else None)(desk.x.window(win.id)),
                           what=f"the window manager to move the window to {x},{y}")


def hidden(win):
    return desk.wait_until(lambda: not desk.x.window(win.id).visible, what="the window to hide")


def shown(win):
    """The window once it is on screen and has stopped moving."""
    desk.wait_until(lambda: desk.x.window(win.id).visible, what="the window to come back")
    seen = []

    def settled():
        seen.append(desk.x.window(win.id))
        return len(seen) > 1 and (seen[-1].x, seen[-1].y) == (seen[-2].x, seen[-2].y) and seen[-1]
    return desk.wait_until(settled, what="the window to settle", step=0.3)


def pointer_on(area):
    desk.x.move(area[0] + area[2] // 2, area[1] + area[3] // 2)


with desk.Program(env=env) as p:
    p.wait_launcher()
    p.invoke(desk.LAUNCHER, "open_browser", {"url": srv.url("black.html?w=1")})
    win = desk.wait_until(lambda: desk.x.windows("^黑页1$", visible_only=True), 40, "the browser window")[0]
    desk.wait_until(lambda: p.eval(TOOLBAR, "document.readyState") == "complete", what="the toolbar page")
    c.equal((win.x, win.y), centred_in(LEFT, win.w, win.h), "a new window is centred on the primary (left) monitor")

    # The shortcut: dragged by its toolbar onto the right monitor, hidden, and
    # called back with the pointer on the left one.
    gx, gy = p.eval(TOOLBAR, "(() => { const r = document.querySelector('#window-drag-handle')"
                             ".getBoundingClientRect(); return [r.left + 20, r.top + r.height / 2]; })()")
    start = (win.x + gx, win.y + gy)
    desk.x.drag(start, (start[0] + 1010, start[1] + 40), steps=15, hold=0.4)
    dragged = desk.wait_until(lambda: (lambda w: w if monitor_of(w) == RIGHT else None)(desk.x.window(win.id)),
                              what="the window to be dragged onto the right monitor")
    desk.x.key("ctrl+alt+b")
    hidden(win)
    pointer_on(LEFT)
    desk.x.key("ctrl+alt+b")
    back = shown(win)
    c.equal((back.x, back.y), centred_in(LEFT, win.w, win.h),
            f"the shortcut brings the window dragged to the right monitor ({dragged.x},{dragged.y}) "
            "back centred on the pointer's left monitor")

    # The tray: moved by the window manager onto the right monitor, hidden
    # with "隐藏全部窗口", called back with the pointer on the right one: it
    # was there already, so it stays where it was.
    moved = wm_move(win, 1050, 300)
    desk.tray.activate("隐藏全部窗口")
    hidden(win)
    pointer_on(RIGHT)
    desk.tray.activate("显示全部窗口")
    back = shown(win)
    c.equal((back.x, back.y), (moved.x, moved.y), "显示全部窗口 leaves a window already on the pointer's monitor in place")

    # A second launch: moved by the window manager back to the left monitor,
    # hidden with the shortcut, the pointer on the left monitor.
    moved = wm_move(win, 30, 100)
    desk.x.key("ctrl+alt+b")
    hidden(win)
    pointer_on(LEFT)
    second = desk.Program(env=env).start()
    c.equal(second.wait_exit(30), 0, "the second launch hands over and ends")
    back = shown(win)
    c.equal((back.x, back.y), (moved.x, moved.y), "a second launch leaves a window already on the pointer's monitor in place")

    record = desk.wait_until(lambda: (lambda r: r if r and (r[0]["x"], r[0]["y"]) == (back.x, back.y) else None)(
        (p.window_state() or {}).get("windows")), what="the record to follow the window")[0]
    c.check(True, f"the record holds where the window is shown ({record['x']},{record['y']})")

sys.exit(c.done())
