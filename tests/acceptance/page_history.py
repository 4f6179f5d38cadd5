#!/usr/bin/env python3
"""Every visit and every title of an ordinary page reaches the history, also
what the page does on its own: a script redirect chain of 7 records its 8
visits with the page it lands on newest, a page that reloads itself every 2 s
records every load, and a single-page app that retitles itself 20 times shows
its last title in the launcher's 最近访问 list and in app-data.json, also when
its window is closed right after the last title."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_element, click_in_content, history_urls, type_address  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
srv.fresh("/reloader.html")  # every reload asks the server, as a real page's would
chain = [srv.url(f"hops.html?left={n}") for n in range(6, -1, -1)] + [srv.url("visit-b.html")]
reloader, spa = srv.url("reloader.html"), srv.url("spa.html")


def launcher_rows(p, launcher):
    """The launcher's 最近访问 list as a user reads it, after scrolling to it and
    pressing its 刷新."""
    p.eval(desk.LAUNCHER, "document.querySelector('#history-tab').scrollIntoView({ block: 'center' }); true")
    click_element(p, desk.LAUNCHER, launcher, "#history-tab")
    return p.eval(desk.LAUNCHER, "[...document.querySelectorAll('#history-list .history-open')]"
                                 ".map((e) => e.textContent)")


def open_typed(p, launcher, address, title):
    """The address typed into the launcher; answers the window once titled `title`."""
    type_address(p, desk.LAUNCHER, launcher, "#address-input", address)
    return desk.wait_until(lambda: desk.x.windows("^" + re.escape(title) + "$", visible_only=True), 40,
                           f"a window titled {title!r}")[0]


def close(p, window):
    """The window manager's close, as a user gives it."""
    desk.x.close(window.id)
    desk.wait_until(lambda: not p.invoke(desk.LAUNCHER, "list_browser_windows", {}), 20, "the window to close")


def redirect_chain(p, launcher):
    window = open_typed(p, launcher, chain[0], "访问乙")
    c.wait(lambda: history_urls(p)[:len(chain)] == chain[::-1], "the redirect chain recorded its 8 visits, the"
           " page it landed on newest", 40)
    return window


def reloading_page(p, launcher):
    window = open_typed(p, launcher, reloader, "自动刷新")
    c.wait(lambda: p.eval(reloader, "document.documentElement.dataset.rests === 'true'", timeout=5),
           "the page reloaded itself 7 times, 2 s apart", 60)
    c.wait(lambda: history_urls(p)[:8] == [reloader] * 8 and history_urls(p)[8:9] != [reloader],
           "every one of its 8 loads is in the history", 20)
    return window


def single_page_app(p, launcher):
    window = open_typed(p, launcher, spa, "单页应用")
    click_in_content(p, spa, window, "#go")
    desk.wait_until(lambda: desk.x.title(window.id) == "SPA 20", 30, "the app's last view")
    # Closed at once: its last title may still wait for its write.
    close(p, window)
    c.wait(lambda: (launcher_rows(p, launcher) or [None])[0] == "SPA 20", "the launcher's 最近访问 shows the app's last title", 20)
    entries = (p.app_data() or {}).get("history", [])
    c.equal([(e["url"], e["title"]) for e in entries[:1]], [(spa, "SPA 20")], "app-data.json holds it")
    return None


with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher window")[0]
    for case in (redirect_chain, reloading_page, single_page_app):
        print(f"-- {case.__name__}")
        window = case(p, launcher)
        if window is not None:
            # Closed, so that the next page's window opens where this one was.
            close(p, window)

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
