#!/usr/bin/env python3
"""The toolbar wins over the page's own questions: while a page asks 100,000
alert, confirm and prompt questions in a row (no press of the user's), an
address typed into the toolbar, 刷新, 后退 and 前进 each take the window where
the user asked, with the page's question gone from the screen and none coming
back; a page that asked only once is left as pages are left (its own leaving
handler runs)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import toolbar, toolbar_button, type_address  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
srv.fresh("/dialog_loop.html")  # each load asks the server anew
loop, once, calm = srv.url("dialog_loop.html"), srv.url("dialog_once.html"), srv.url("solid.html")
# The pages' one colour each, as the screen shows it below the toolbar.
LOOP_COLOUR, ONCE_COLOUR, CALM_COLOUR = (30, 60, 200), (200, 120, 30), (0, 160, 80)
bar = toolbar(1)


def near(rgb, want, slack=12):
    return all(abs(a - b) <= slack for a, b in zip(rgb, want))


def corner():
    """The content page's lower left corner, clear of the toolbar and its menu."""
    return desk.x.pixel(window.x + 30, window.y + window.h - 30)


def shows(title, colour):
    """The window is titled `title` and its page shows, with nothing over it."""
    return desk.x.title(window.id) == title and near(corner(), colour)


def asked(title, colour, what):
    """Waits until the page titled `title` puts its question up: the engine's
    question dims the page around it."""
    desk.wait_until(lambda: desk.x.title(window.id) == title and not near(corner(), colour, 40), 40, what)


def field_and_status():
    return p.eval(bar, "[document.querySelector('#toolbar-address').value,"
                       " document.querySelector('#toolbar-status').textContent]")


def wins(title, colour, address, what):
    """The window shows the page asked for, and the question does not come back."""
    if not c.wait(lambda: shows(title, colour), what, 40):
        print(f"  the window is titled {desk.x.title(window.id)!r}, its corner shows {corner()}")
        return
    c.check(desk.stays(lambda: near(corner(), colour), 2), what + ": no question comes back")
    field, status = field_and_status()
    c.equal(field, address, what + ": the toolbar's field names the page")
    c.check("失败" not in status, what + f": the toolbar reports no failure ({status!r})")


def looping(since):
    """Waits until the loop page, loaded once more than `since`, asks again."""
    desk.wait_until(lambda: srv.asked("/loop-started") > since, 40, "the loop page to start asking")
    asked("对话循环", LOOP_COLOUR, "the loop page's question on the screen")


with desk.Program() as p:
    p.wait_launcher()
    _, window = p.open_window(calm, "纯色页")
    desk.wait_until(lambda: shows("纯色页", CALM_COLOUR), 40, "the first page on the screen")

    # History from here: calm, loop, calm; each step below taken while the
    # loop page asks.
    type_address(p, bar, window, "#toolbar-address", loop)
    looping(0)
    type_address(p, bar, window, "#toolbar-address", calm)
    wins("纯色页", CALM_COLOUR, calm, "an address typed while the page asks")

    toolbar_button(p, bar, window, "#back-button")
    looping(1)
    toolbar_button(p, bar, window, "#forward-button")
    wins("纯色页", CALM_COLOUR, calm, "前进 while the page asks")

    toolbar_button(p, bar, window, "#back-button")
    looping(2)
    pages = srv.asked("/dialog_loop.html")
    toolbar_button(p, bar, window, "#reload-button")
    c.wait(lambda: srv.asked("/dialog_loop.html") > pages, "刷新 while the page asks loads the page again", 40)
    looping(3)
    c.check(True, "the page loaded again asks again, as it does on any load")

    toolbar_button(p, bar, window, "#back-button")
    wins("纯色页", CALM_COLOUR, calm, "后退 while the page asks")

    # One question only: the page lets go once it is answered, and is left
    # as any page is.
    type_address(p, bar, window, "#toolbar-address", once)
    asked("问一次", ONCE_COLOUR, "the one question on the screen")
    type_address(p, bar, window, "#toolbar-address", calm + "?again")
    wins("纯色页", CALM_COLOUR, calm + "?again", "an address typed while a page asks once")
    c.wait(lambda: srv.asked("/left-once") == 1, "the page that asked once ran its own leaving handler", 20)

    # A page busy for good once loaded; history: ..., calm?again, busy, calm?busy.
    srv.fresh("/busy_forever.html")
    busy = srv.url("busy_forever.html")

    def spinning(since):
        desk.wait_until(lambda: srv.asked("/busy-forever-started") > since, 40, "the busy page to start its loop")

    type_address(p, bar, window, "#toolbar-address", busy)
    spinning(0)
    type_address(p, bar, window, "#toolbar-address", calm + "?busy")
    wins("纯色页", CALM_COLOUR, calm + "?busy", "an address typed while the page is busy")
    toolbar_button(p, bar, window, "#back-button")
    spinning(1)
    toolbar_button(p, bar, window, "#forward-button")
    wins("纯色页", CALM_COLOUR, calm + "?busy", "前进 while the page is busy")
    toolbar_button(p, bar, window, "#back-button")
    spinning(2)
    toolbar_button(p, bar, window, "#reload-button")
    c.wait(lambda: srv.asked("/busy-forever-started") > 3, "刷新 while the page is busy loads the page again", 40)
    toolbar_button(p, bar, window, "#back-button")
    wins("纯色页", CALM_COLOUR, calm + "?again", "后退 while the page is busy")

sys.exit(c.done())
