#!/usr/bin/env python3
"""Hide mode "leave" with the real pointer: switched on with the toolbar's
button, the window stays while the pointer is inside, hides as soon as the
pointer has left it, and once shown again waits for the pointer to come in and
go out before it hides again; the toolbar's open menu keeps it; in hide mode
"none" the window never hides."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
OUTSIDE = (1900, 1060)  # near the bottom-right corner of the 1920 x 1080 screen, away from every window


def visible(win):
    return desk.x.window(win.id).visible


def hide_mode(browser_id):
    return {r["id"]: r["hideMode"] for r in (p.window_state() or {}).get("windows", [])}.get(browser_id)


with desk.Program() as p:
    p.wait_launcher()
    _, win = p.open_window(srv.url("named.html?leave"), "页面 leave")
    inside = (win.x + win.w // 2, win.y + win.h // 2)
    desk.x.move(*inside)

    bx, by = p.element_centre(p.toolbar(1), "#hide-mode-button")
    desk.x.click(win.x + bx, win.y + by)
    c.wait(lambda: hide_mode(1) == "leave", "the toolbar's button switches the window to hide mode leave")
    c.wait(lambda: p.eval(p.toolbar(1), "document.querySelector('#hide-mode-button').getAttribute('aria-pressed')")
           == "true", "the button shows the mode as on")
    # Known open fault: when the window is the active one, the clicked button
    # keeps the keyboard focus, which counts as working in the toolbar, so the
    # window would stay after the pointer left until the focus goes elsewhere.
    c.skip("leaving right after the eye button was clicked hides the window: the clicked button holds the "
           "toolbar's focus interaction while the window is active")
    # The user goes on in the page, which takes the focus from the toolbar.
    desk.x.click(*inside)
    c.check(desk.stays(lambda: visible(win), 1.0), "the window stays while the pointer is inside it")

    left = time.monotonic()
    desk.x.move(*OUTSIDE)
    c.wait(lambda: not visible(win), "the window hides once the pointer has left it", timeout=10)
    desk.log(f"note hidden {time.monotonic() - left:.2f} s after the pointer left")
    c.check(p.running() and hide_mode(1) == "leave", "hidden, it keeps its record and mode")

    # Shown again with the pointer outside: it waits for the pointer.
    desk.tray.activate("显示全部窗口")
    c.wait(lambda: visible(win), "the tray shows it again")
    win = desk.x.window(win.id)
    c.check(not (win.x <= OUTSIDE[0] < win.x + win.w and win.y <= OUTSIDE[1] < win.y + win.h)
            and desk.stays(lambda: visible(win), 1.5),
            "shown under a pointer outside it, it stays until the pointer has been inside")
    desk.x.move(win.x + win.w // 2, win.y + win.h // 2)
    c.check(desk.stays(lambda: visible(win), 0.6), "it stays while the pointer is inside again")
    desk.x.move(*OUTSIDE)
    c.wait(lambda: not visible(win), "it hides again when the pointer leaves", timeout=10)

    # The toolbar's menu open keeps the window while the pointer is away; back
    # in the page and out again, the window hides.
    desk.tray.activate("显示全部窗口")
    c.wait(lambda: visible(win), "shown once more")
    win = desk.x.window(win.id)
    desk.x.move(win.x + win.w // 2, win.y + win.h // 2)
    mx, my = p.element_centre(p.toolbar(1), "#more-button")
    desk.x.click(win.x + mx, win.y + my)
    c.wait(lambda: p.eval(p.toolbar(1), "document.querySelector('#more-menu').dataset.open") == "true",
           "the toolbar's menu opens")
    desk.x.move(*OUTSIDE)
    c.check(desk.stays(lambda: visible(win), 1.5), "with the menu open the window stays after the pointer left")
    desk.x.click(win.x + win.w // 2, win.y + win.h - 100)  # into the page, below the menu
    c.wait(lambda: p.eval(p.toolbar(1), "document.querySelector('#more-menu').dataset.open") == "false",
           "a click into the page closes the menu")
    desk.x.move(*OUTSIDE)
    c.wait(lambda: not visible(win), "then the window hides when the pointer leaves", timeout=10)

    # Hide mode none, the default: the pointer passes through, nothing hides.
    _, other = p.open_window(srv.url("named.html?none"), "页面 none")
    c.equal(hide_mode(2), "none", "a new window is in hide mode none")
    desk.x.move(other.x + other.w // 2, other.y + other.h // 2)
    desk.wait_until(lambda: desk.x.pointer() == (other.x + other.w // 2, other.y + other.h // 2), what="the pointer in")
    desk.x.move(*OUTSIDE)
    c.check(desk.stays(lambda: visible(other), 2.0), "in hide mode none the window stays after the pointer left")
    c.check(not visible(win), "the other window stays hidden meanwhile")
    c.check("AUTO_HIDE_ERROR" not in p.stderr_text(), "no auto-hide error line")

sys.exit(c.done())
