#!/usr/bin/env python3
"""The one web process of the program's own pages (launcher, settings, every
toolbar and border) lives through ordinary use of a browser window: the more
menu opened with the pointer resting on the pin, "复制网址" clicked, Escape,
and the window's corner dragged again and again; the opacity slider, the pin
and the eye used, the window hidden by leaving it and shown again with the
shortcut, then resized; a window whose toolbar reached down closed and a new
one opened and resized at once. After each the same process still runs and
the launcher and the toolbar still answer.

The engine's process died when a page that had composited to show through
stopped doing so and was resized within a few seconds after, so the corner is
dragged until well past that time after the toolbar folded."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
OUTSIDE = (1900, 1060)  # near the screen's bottom-right corner, away from every window
EXPANDED, FOLDED = 420, 54  # the toolbar view's heights
# From the toolbar folding: its see-through background lingers 4 s, and the
# engine's trouble came within some 5 s after that.
DANGER_SECONDS = 11


def own_pages_process(p):
    """The first web process the program started: the launcher's, which every
    page of its own shares."""
    found = p.web_processes()
    return min(found, key=found.get) if found else None


def toolbar_state(p, browser_id, expression):
    return p.eval(p.toolbar(browser_id), expression)


def still_alive(p, process, browser_id, what):
    """The own pages' process still runs, and its pages still answer. Once it
    died nothing later would tell more: the scenario ends there."""
    if not c.check(process in p.web_processes(), f"{what}: the own pages' web process {process} still runs"):
        sys.exit(c.done())
    blank = [t["url"] for t in p.targets() if t["url"] == "about:blank"]
    c.equal(blank, [], f"{what}: no view of the program fell back to a blank page")
    try:
        answered = p.invoke(desk.LAUNCHER, "get_runtime_info", {}, timeout=20)["platform"] == "linux"
    except (desk.PageError, desk.Timeout, LookupError, OSError, RuntimeError) as error:
        answered = f"{type(error).__name__}: {error}"
    c.equal(answered, True, f"{what}: the launcher answers a command")
    if browser_id is not None:
        try:
            height = toolbar_state(p, browser_id, "innerHeight")
        except (desk.PageError, desk.Timeout, LookupError, OSError, RuntimeError) as error:
            height = f"{type(error).__name__}: {error}"
        c.check(height in (EXPANDED, FOLDED), f"{what}: the toolbar's page answers ({height!r})")


def corner_drag(win_id, outward):
    """One drag of the window's bottom-right corner, 30 px out or in, by the
    south border's corner zone: press, move, release. Answers whether the
    window took a new size."""
    x, y, w, h = desk.x.geometry(win_id)
    start = (x + w - 4, y + h - 3)
    step = 3 if outward else -3
    desk.x.move(*start)
    desk._run("xdotool", "mousedown", "1", check=True)
    time.sleep(0.15)  # a hand holds the button a moment before it moves
    for n in range(1, 11):
        desk._run("xdotool", "mousemove", "--sync", str(start[0] + step * n), str(start[1] + step * n), check=True)
        time.sleep(0.03)
    desk._run("xdotool", "mouseup", "1", check=True)
    try:
        desk.wait_until(lambda: desk.x.geometry(win_id)[2:] != (w, h), 5, "the window to take a new size")
        return True
    except desk.Timeout:
        return False


def drag_corner_until(win_id, since, what):
    """Drags the corner at least three times, 1 s apart, and on until
    DANGER_SECONDS have passed since `since`; checks that drags resized."""
    resized = []
    while len(resized) < 3 or time.monotonic() - since < DANGER_SECONDS:
        resized.append(corner_drag(win_id, outward=len(resized) % 2 == 0))
        time.sleep(1)
    c.check(sum(resized) >= 2, f"{what}: the corner drags resize the window ({resized})")


def wait_folded(p, browser_id):
    desk.wait_until(lambda: toolbar_state(p, browser_id, "innerHeight") == FOLDED, 30, "the toolbar to fold")
    return time.monotonic()


def click_at(win, p, browser_id, selector):
    x, y = p.element_centre(p.toolbar(browser_id), selector)
    desk.x.click(win.x + x, win.y + y)


def visible(win_id):
    return desk.x.window(win_id).visible


def open_more_menu(win, p, browser_id):
    """Clicks 更多工具 until the menu shows. The menu folds when the toolbar
    loses the focus, and on a busy machine the focus the window took when it
    was shown may still be on its way to the page as the click comes; this
    scenario is about the process, so that click is given again."""
    def menu_open():
        return toolbar_state(p, browser_id, "document.querySelector('#more-menu').dataset.open") == "true"
    for attempt in range(3):
        click_at(win, p, browser_id, "#more-button")
        try:
            desk.wait_until(menu_open, 10, "the more menu to open")
            return
        except desk.Timeout:
            focus = toolbar_state(p, browser_id, "document.hasFocus()")
            desk.log(f"note the click on 更多工具 left the menu folded (toolbar focused: {focus}); clicking again")
    desk.wait_until(menu_open, 10, "the more menu to open")


with desk.Program() as p:
    p.wait_launcher()
    process = own_pages_process(p)
    desk.log(f"note the own pages' web process is {process}")

    # The menu over the page: the pointer rests on the pin, the menu opens,
    # the address is copied, Escape folds the menu, then the corner drags.
    address = srv.url("solid.html")
    _, win = p.open_window(address, "纯色页")
    desk.wait_until(lambda: toolbar_state(p, 1, "document.querySelector('#toolbar-address').value") != "",
                    what="the toolbar to show the page")
    pin = p.element_centre(p.toolbar(1), "#always-on-top-button")
    desk.x.move(win.x + pin[0], win.y + pin[1])
    desk.wait_until(lambda: toolbar_state(p, 1, "innerHeight") == EXPANDED, what="the toolbar to reach down")
    open_more_menu(win, p, 1)
    click_at(win, p, 1, "#copy-url-button")
    c.wait(lambda: desk.x.clipboard() == address, "复制网址 puts the address on the clipboard")
    desk.x.key("Escape")
    desk.wait_until(lambda: toolbar_state(p, 1, "document.querySelector('#more-menu').dataset.open") == "false",
                    what="Escape to close the menu")
    desk.x.move(win.x + 300, win.y + 27)  # off the buttons, onto the strip
    desk.x.move(win.x + 300, win.y + win.h - 80)
    drag_corner_until(win.id, wait_folded(p, 1), "after the menu")
    still_alive(p, process, 1, "after the menu, the copy and the corner drags")

    # The same with the menu opened and folded twice before the drags.
    win = desk.x.window(win.id)
    for _ in range(2):
        open_more_menu(win, p, 1)
        desk.x.key("Escape")
        desk.wait_until(lambda: toolbar_state(p, 1, "document.querySelector('#more-menu').dataset.open") == "false",
                        what="Escape to close the menu")
    desk.x.move(win.x + 300, win.y + 27)
    desk.x.move(win.x + 300, win.y + win.h - 80)
    drag_corner_until(win.id, wait_folded(p, 1), "after the menu twice")
    still_alive(p, process, 1, "after the menu twice and the corner drags")

    # Opacity, pin, eye; the window hidden by leaving it, shown again with
    # the shortcut while the toolbar's fold is still recent, then resized.
    win = desk.x.window(win.id)
    slider = p.element_centre(p.toolbar(1), "#opacity-input")
    desk.x.click(win.x + slider[0], win.y + slider[1])
    desk.wait_until(lambda: toolbar_state(p, 1, "document.activeElement && document.activeElement.id")
                    == "opacity-input", what="the slider to take the focus")
    for key in ["Home"] + ["Right"] * 8:
        desk.x.key(key)
    desk.wait_until(lambda: toolbar_state(p, 1, "document.querySelector('#opacity-output').textContent") == "50%",
                    what="the slider to show 50%")
    pinned = toolbar_state(p, 1, "document.querySelector('#always-on-top-button').getAttribute('aria-pressed')")
    click_at(win, p, 1, "#always-on-top-button")
    desk.wait_until(lambda: toolbar_state(p, 1, "document.querySelector('#always-on-top-button')"
                                                ".getAttribute('aria-pressed')") != pinned, what="the pin to change")
    click_at(win, p, 1, "#hide-mode-button")
    desk.wait_until(lambda: toolbar_state(p, 1, "document.querySelector('#hide-mode-button')"
                                                ".getAttribute('aria-pressed')") == "true", what="the eye to turn on")
    desk.x.click(win.x + 300, win.y + win.h - 80)  # into the page, which takes the focus from the toolbar
    folded = wait_folded(p, 1)
    desk.x.move(*OUTSIDE)
    desk.wait_until(lambda: not visible(win.id), 20, "the window to hide once the pointer left")
    for attempt in range(3):
        desk.x.key("ctrl+alt+b")
        try:
            desk.wait_until(lambda: visible(win.id), 10, "the shortcut to show the window")
            break
        except desk.Timeout:
            desk.log("note the shortcut press was not seen; pressing again")
    c.check(visible(win.id), "the shortcut shows the hidden window again")
    # The drags go on until well past the end of the see-through background,
    # wherever it fell: while the window was hidden or after it was shown.
    drag_corner_until(win.id, folded, "after the shortcut showed the window")
    still_alive(p, process, 1, "after opacity, pin, eye, hiding and the shortcut")

    # A window whose toolbar reached down closes; the next one is resized at once.
    win = desk.x.window(win.id)
    desk.x.move(win.x + win.w // 2, win.y + win.h // 2)
    open_more_menu(win, p, 1)
    desk.x.key("Escape")
    click_at(win, p, 1, "#close-window-button")
    desk.wait_until(lambda: not desk.x.windows("^纯色页$"), 20, "the window to close")
    closed = time.monotonic()
    _, win = p.open_window(srv.url("plain.html"), "普通网页")
    drag_corner_until(win.id, closed, "the next window")
    still_alive(p, process, 2, "after a window closed and the next one was resized")

sys.exit(c.done())
