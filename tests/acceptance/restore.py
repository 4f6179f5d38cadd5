#!/usr/bin/env python3
"""Quit from the tray and start again: every browser window comes back where it
was, at its size, with its opacity, zoom, pin state and hide mode, each set by
the user's hands (a drag of the toolbar, a drag of a border, the toolbar's
sliders and buttons) or by the window manager; its toolbar names its page by
the page's title, though the page (fast, named while it loads) does nothing
more once the window is up."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
c = desk.Checks()
srv = desk.PageServer(os.path.join(HERE, "pages"))
IDS = (1, 2, 3)


def toolbar(i):
    return f"index.html?view=browser&browserId={i}"


def content(i):
    return srv.url(f"black.html?w={i}")


def window_of(i):
    """Window i as the X server has it (its title is the page's, "黑页<i>")."""
    found = desk.x.windows(f"^黑页{i}$")
    return found[0] if len(found) == 1 else None


def screen_point(p, i, selector):
    """The screen point at the middle of an element of window i's toolbar."""
    win = window_of(i)
    x, y = p.element_centre(toolbar(i), selector)
    return win.x + x, win.y + y


def toolbar_shows(p, i):
    """What window i's toolbar shows: the two slider readings and the two toggles."""
    return p.eval(toolbar(i), "({opacity: document.querySelector('#opacity-output').textContent,"
                              " zoom: document.querySelector('#zoom-output').textContent,"
                              " pinned: document.querySelector('#always-on-top-button').getAttribute('aria-pressed'),"
                              " leave: document.querySelector('#hide-mode-button').getAttribute('aria-pressed')})")


def set_slider(p, i, selector, keys):
    """Clicks a toolbar slider, then sets it with the keyboard."""
    desk.x.click(*screen_point(p, i, selector))
    desk.wait_until(lambda: p.eval(toolbar(i), "document.activeElement && document.activeElement.id") ==
                    selector[1:], what=f"{selector} to take the focus")
    for k in keys:
        desk.x.key(k)


def wait_ready(p, i):
    desk.wait_until(lambda: p.eval(toolbar(i), "document.readyState === 'complete' && "
                                   "document.querySelector('#toolbar-host').textContent !== '正在连接…'"),
                    40, f"window {i}'s toolbar to load")
    return desk.wait_until(lambda: window_of(i), 40, f"window {i} on screen")


def content_pixel(win, corner="top-left"):
    """A pixel of the content area near one corner, where (with the places
    set below) no other window covers it."""
    if corner == "top-left":
        return desk.x.pixel(win.x + 60, win.y + 200)
    return desk.x.pixel(win.x + win.w - 60, win.y + win.h - 60)


def record_of(p, i):
    return next((r for r in (p.window_state() or {}).get("windows", []) if r["id"] == i), None)


def places(found):
    return {i: (w.x, w.y, w.w, w.h) for i, w in found.items()}


want_toolbar = {1: {"opacity": "50%", "zoom": "150%", "pinned": "true", "leave": "false"},
                2: {"opacity": "100%", "zoom": "100%", "pinned": "false", "leave": "false"},
                3: {"opacity": "100%", "zoom": "100%", "pinned": "true", "leave": "true"}}

with desk.Program() as p:
    p.wait_launcher()

    # Window 1: dragged by its toolbar towards the top-left, then made half
    # transparent and zoomed to 150 % with its sliders.
    p.invoke(desk.LAUNCHER, "open_browser", {"url": content(1)})
    w1 = wait_ready(p, 1)
    r1 = desk.wait_until(lambda: record_of(p, 1), what="window 1's record")
    c.equal((r1["x"], r1["y"]), (w1.x, w1.y), "a new window's record holds the place it was shown at")
    grab = screen_point(p, 1, "#window-drag-handle")
    desk.x.drag(grab, (grab[0] - 250, grab[1] - 120), hold=0.4)
    desk.wait_until(lambda: window_of(1).x < w1.x - 150, what="window 1 to follow the drag")
    set_slider(p, 1, "#opacity-input", ["Home"] + ["Right"] * 8)   # 10 % and 8 steps of 5 %
    desk.x.click(*screen_point(p, 1, "#more-button"))
    desk.wait_until(lambda: p.eval(toolbar(1), "document.querySelector('#more-menu').dataset.open") == "true",
                    what="window 1's menu to open")
    set_slider(p, 1, "#zoom-input", ["End"] + ["Left"] * 5)        # 200 % less 5 steps of 10 %
    desk.x.key("Escape")

    # Window 2: made taller with its south border, moved by the window
    # manager, and unpinned with its pin button.
    p.invoke(desk.LAUNCHER, "open_browser", {"url": content(2)})
    w2 = wait_ready(p, 2)
    south = (w2.x + w2.w // 2, w2.y + w2.h - 3)
    desk.x.drag(south, (south[0], south[1] + 90), hold=0.4)
    desk.wait_until(lambda: window_of(2).h > w2.h + 50, what="window 2 to grow with the border drag")
    subprocess.run(["xdotool", "windowmove", str(window_of(2).id), "600", "250"], check=True)
    desk.wait_until(lambda: (window_of(2).x, window_of(2).y) == (600, 250), what="window 2 to be moved")
    desk.x.click(*screen_point(p, 2, "#always-on-top-button"))
    desk.wait_until(lambda: "_NET_WM_STATE_ABOVE" not in desk.x.wm_state(window_of(2).id),
                    what="window 2 to be unpinned")

    # Window 3: hide mode "leave" with its eye button; it stays where it opened.
    p.invoke(desk.LAUNCHER, "open_browser", {"url": content(3)})
    wait_ready(p, 3)
    desk.x.click(*screen_point(p, 3, "#hide-mode-button"))
    desk.wait_until(lambda: toolbar_shows(p, 3)["leave"] == "true", what="window 3's hide mode to be on")

    for i in IDS:
        c.equal(toolbar_shows(p, i), want_toolbar[i], f"window {i}'s toolbar before quitting")
    before = {i: window_of(i) for i in IDS}
    shade = content_pixel(before[1])
    c.check(min(shade) > 60 and content_pixel(before[2], "bottom-right") == (0, 0, 0),
            f"window 1's black page shows half transparent ({shade}), window 2's is black")
    desk.wait_until(lambda: all(record_of(p, i) and (record_of(p, i)["x"], record_of(p, i)["y"],
                                                     record_of(p, i)["width"], record_of(p, i)["height"]) ==
                                places(before)[i] for i in IDS),
                    what="every record to hold its window's place and size")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "退出 ends the program with status 0")
    saved = p.window_state()
    c.equal([r["id"] for r in saved["windows"]], list(IDS), "the windows open at the quit keep their records")

with desk.Program() as p:
    p.wait_launcher()
    after = {i: wait_ready(p, i) for i in IDS}
    for i in IDS:
        c.wait(lambda: p.eval(toolbar(i), "[document.querySelector('#toolbar-title').textContent, document.title]")
               == [f"黑页{i}", f"黑页{i} — Wispane"], f"window {i}'s toolbar shows its page's title", 20)
    c.equal(places(after), places(before), "every window is back at its place and size")
    c.equal({i: "_NET_WM_STATE_ABOVE" in desk.x.wm_state(after[i].id) for i in IDS}, {1: True, 2: False, 3: True},
            "the pinned windows are kept above, the unpinned one is not")
    for i in IDS:
        c.equal(toolbar_shows(p, i), want_toolbar[i], f"window {i}'s toolbar after the restart")
    widths = [p.eval(content(i), "window.innerWidth") for i in IDS]
    c.check(abs(widths[0] - 920 / 1.5) <= 1 and widths[1:] == [920, 920],
            f"window 1's page is zoomed to 150 %, the others are not (page widths {widths})")
    desk.wait_until(lambda: content_pixel(window_of(1)) == shade, what="window 1's page to show as before the quit")
    c.check(content_pixel(after[2], "bottom-right") == (0, 0, 0),
            f"window 1's page shows half transparent as before the quit ({shade}), window 2's black")
    c.equal(p.window_state(), saved, "window-state.json holds what it held at the quit")

    # Hide mode "leave" acts again: the pointer goes into window 3, rests
    # there a moment as a user's does, and leaves.
    desk.x.move(*after[3].centre)
    time.sleep(1.0)
    desk.x.move(5, 995)
    desk.wait_until(lambda: not desk.x.window(after[3].id).visible, what="window 3 to hide when the pointer leaves")
    c.check(True, "window 3 hides when the pointer leaves it")
    c.check(desk.x.window(after[1].id).visible and desk.x.window(after[2].id).visible,
            "the windows without hide mode stay")

sys.exit(c.done())
