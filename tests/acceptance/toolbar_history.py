#!/usr/bin/env python3
"""The toolbar's 后退 and 前进 take a window through the pages it showed, as a
user steps them with the mouse: a link followed, back, forward, each step
showing its page (the window's title, the content's address, the toolbar's
address field, the window's record); 后退 on the first page and 前进 on the
newest do nothing."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_element, click_in_content, content_urls, history_urls, toolbar  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
first, second = srv.url("visit-a.html"), srv.url("visit-b.html")
bar = toolbar(1)


def menu_open():
    return p.eval(bar, "document.querySelector('#more-menu').dataset.open === 'true'")


def press(window, button):
    """Opens the toolbar's menu where the history buttons are, then clicks one."""
    if not menu_open():
        click_element(p, bar, window, "#more-button")
    desk.wait_until(lambda: menu_open() and p.eval(bar, "window.innerHeight > 300"), what="the toolbar's menu to open")
    click_element(p, bar, window, button)


def looks(window):
    """What a user sees of the window: its title, the page's address, the
    toolbar's address field; and the window's record."""
    return (desk.x.title(window.id), content_urls(p), p.eval(bar, "document.querySelector('#toolbar-address').value"),
            [r["url"] for r in (p.window_state() or {}).get("windows", [])])


def showing(title, url):
    return (title, [url], url, [url])


def wait_shows(window, title, url, what):
    seen = []

    def now():
        seen[:] = [looks(window)]
        return seen[0] == showing(title, url)
    if not c.wait(now, what, 40):
        print(f"  the window shows {seen[0]}")


with desk.Program() as p:
    p.wait_launcher()
    _, window = p.open_window(first, "访问甲")
    desk.wait_until(lambda: history_urls(p) == [first], 40, "the first page's visit")
    desk.wait_until(lambda: looks(window) == showing("访问甲", first), 40, "the first page")

    press(window, "#back-button")
    c.check(desk.stays(lambda: looks(window) == showing("访问甲", first), 2.0), "后退 on the first page keeps it")

    # The open menu lies over the page: closed first, as a user closes it.
    click_element(p, bar, window, "#more-button")
    desk.wait_until(lambda: not menu_open(), what="the toolbar's menu to close")
    click_in_content(p, "visit-a.html", window, "#next")
    wait_shows(window, "访问乙", second, "the link followed")
    desk.wait_until(lambda: history_urls(p) == [second, first], what="the linked page's visit")

    press(window, "#back-button")
    wait_shows(window, "访问甲", first, "后退 shows the page before")
    press(window, "#forward-button")
    wait_shows(window, "访问乙", second, "前进 shows the page after")
    press(window, "#forward-button")
    c.check(desk.stays(lambda: looks(window) == showing("访问乙", second), 2.0), "前进 on the newest page keeps it")

    c.check("Failed" not in p.stderr_text(), "the program reported no failure")

sys.exit(c.done())
