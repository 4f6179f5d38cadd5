#!/usr/bin/env python3
"""A page that goes full screen covers the screen only while it is full screen:
its window's saved place and size stay the window's own, so that after a quit
while the page was full screen the window comes back where it was and as large
as it was, not over the whole desktop. Escape leaves full screen, and so does
the window itself when the page's web process ends while it is full screen
(nothing is left that could leave it)."""
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_in_content, open_from_launcher  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("fullscreen.html")
screen = desk.x.screen_size()


def placement(win):
    return (win.x, win.y, win.w, win.h)


def saved(p):
    return [(r["x"], r["y"], r["width"], r["height"]) for r in (p.window_state() or {}).get("windows", [])]


with desk.Program() as p:
    p.wait_launcher()
    window = open_from_launcher(p, address, "全屏网页")
    own = placement(window)
    desk.wait_until(lambda: saved(p) and saved(p)[0][2:] == own[2:], what="the window's record")
    record = saved(p)

    click_in_content(p, address, window, "#full")
    c.wait(lambda: placement(desk.x.window(window.id)) == (0, 0) + screen, "the page's click makes it cover the "
           "screen")
    c.check(desk.stays(lambda: saved(p) == record, 1.5), "the saved place and size stay the window's own")
    desk.x.key("Escape")
    c.wait(lambda: placement(desk.x.window(window.id)) == own, "Escape gives the window its own place back")
    c.check(desk.stays(lambda: saved(p) == record, 1), "and the record is unchanged")

    click_in_content(p, address, window, "#full")
    desk.wait_until(lambda: placement(desk.x.window(window.id)) == (0, 0) + screen, what="full screen again")
    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray while the page is full screen")
    c.equal(saved(p), record, "the saved window is the window's own place and size")

with desk.Program() as p:
    p.wait_launcher()
    back = desk.wait_until(lambda: desk.x.windows("^全屏网页$", visible_only=True), 40, "the restored window")[0]
    c.check(desk.stays(lambda: placement(desk.x.window(back.id)) == own, 1.5),
            f"the window comes back where it was and as large as it was ({placement(back)}, want {own})")

    # The page's web process ends while it is full screen. The program's own
    # pages live in the oldest web process; every later one is a page's or the
    # engine's spare, which it starts again when it needs one.
    desk.wait_until(lambda: p.eval(address, "document.readyState") == "complete", what="the page to load")
    click_in_content(p, address, back, "#full")
    desk.wait_until(lambda: placement(desk.x.window(back.id)) == (0, 0) + screen, what="full screen once more")
    processes = p.web_processes()
    for pid in sorted(processes, key=processes.get)[1:]:
        os.kill(pid, signal.SIGKILL)
    c.wait(lambda: placement(desk.x.window(back.id)) == own, "when the page's process ends, the window leaves "
           "full screen for its own place")
    c.check(p.invoke(desk.LAUNCHER, "list_browser_windows", {}) is not None, "the program's own pages still answer")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
