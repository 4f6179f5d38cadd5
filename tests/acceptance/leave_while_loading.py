#!/usr/bin/env python3
"""A page left while it is still loading (the test's server holds back its
image, so its load event does not come) never passes for loaded: whether the
user types a new address into the toolbar, presses 后退 on a page reached by a
link, presses 刷新, presses Enter twice, or asks for a place (#fragment) in the
page, the window's record, the history (which addresses got a visit, under
which title), the toolbar's address field and load state and the window's
title name the page that did load, each under its own address; the held
image arriving later changes nothing."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_in_content, close_toolbar_menu, toolbar, toolbar_button, type_address  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
IMAGE = "/slow.svg"  # every page below waits for it
first, held, busy, after = srv.url("visit-a.html"), srv.url("held.html"), srv.url("busy.html"), srv.url("visit-b.html")
before = srv.url("before-held.html")
bar = toolbar(1)


def load_state(status):
    """The toolbar's status line as a load state. Once a load is under way the
    line says so, or that it timed out; a button's own report ("刷新完成") may
    replace it when its command answers."""
    return {"正在加载…": "loading", "加载超时，打开更多工具可重试": "timed out"}.get(status, "done")


def looks():
    """What the user reads: the window's title, the toolbar's address field
    and load state, the window's record, the history (address, title), newest
    first."""
    field, status = p.eval(bar, "[document.querySelector('#toolbar-address').value,"
                                " document.querySelector('#toolbar-status').textContent]")
    return {"title": desk.x.title(window.id), "field": field, "status": load_state(status),
            "record": [r["url"] for r in (p.window_state() or {}).get("windows", [])],
            "history": [(e["url"], e["title"]) for e in (p.app_data() or {}).get("history", [])]}


def showing(title, url, history):
    return {"title": title, "field": url, "status": "done", "record": [url], "history": history}


def shows(want, what, timeout=40):
    """Waits until the window shows `want`, then checks it stays so."""
    seen = {}

    def now():
        seen.update(looks())
        return seen == want
    if not c.wait(now, what, timeout):
        print(f"  the window shows {seen}\n  wanted          {want}")
        return False
    return c.check(desk.stays(lambda: looks() == want, 1.5), what + ", and stays so")


def holding(page, title, since):
    """Waits until `page` shows with its image held back (asked for more than
    `since` times so far): still loading."""
    desk.wait_until(lambda: srv.asked(IMAGE) > since, 30, f"{page} to ask for its image")
    desk.wait_until(lambda: desk.x.title(window.id) == title, 30, f"the window titled {title!r}")
    c.check(looks()["status"] == "loading", f"{page} is still loading")


srv.fresh("/held.html")

with desk.Program() as p:
    p.wait_launcher()
    _, window = p.open_window(first, "访问甲")
    shows(showing("访问甲", first, [(first, "访问甲")]), "the first page")

    # A busy page: its image comes in while its script keeps it from taking it,
    # and the user sends the window elsewhere meanwhile; the page then ends its
    # load just after the new address was asked for, before that one starts.
    earlier = looks()["history"]
    srv.hold(IMAGE)
    type_address(p, bar, window, "#toolbar-address", busy)
    desk.wait_until(lambda: srv.asked("/spin") == 1, 30, "the busy page to start its work")
    srv.release(IMAGE)
    type_address(p, bar, window, "#toolbar-address", after)
    shows(showing("访问乙", after, [(after, "访问乙")] + earlier),
          "an address typed while the busy page was still loading")

    # The held page left for an address typed into the toolbar.
    earlier = looks()["history"]
    srv.hold(IMAGE)
    since = srv.asked(IMAGE)
    type_address(p, bar, window, "#toolbar-address", held)
    holding("held.html", "慢页", since)
    type_address(p, bar, window, "#toolbar-address", first)
    want = showing("访问甲", first, [(first, "访问甲")] + earlier)
    shows(want, "an address typed while the page was loading")
    srv.release(IMAGE)
    c.check(desk.stays(lambda: looks() == want, 3), "the left page's image arriving changes nothing")

    # A page reached by a link, left with 后退 while it loads.
    earlier = [(before, "前页")] + looks()["history"]
    type_address(p, bar, window, "#toolbar-address", before)
    shows(showing("前页", before, earlier), "the page with the link")
    srv.hold(IMAGE)
    close_toolbar_menu(p, bar, window)  # the open menu lies over the page
    since = srv.asked(IMAGE)
    click_in_content(p, "before-held.html", window, "#slow")
    holding("the linked held.html", "慢页", since)
    c.check(desk.stays(lambda: looks()["history"] == earlier, 1.5),
            "the page before keeps its visit and its title while the link loads")
    c.wait(lambda: looks()["record"] == [held], "the record names the linked page while it loads")
    toolbar_button(p, bar, window, "#back-button")
    want = showing("前页", before, [(before, "前页")] + earlier)
    shows(want, "后退 while the linked page was loading")
    srv.release(IMAGE)
    c.check(desk.stays(lambda: looks() == want, 3), "the left page's image arriving changes nothing")

    # 刷新 while the page loads: the reloaded page's own finish counts.
    earlier = looks()["history"]
    srv.hold(IMAGE)
    since = srv.asked(IMAGE)
    type_address(p, bar, window, "#toolbar-address", held)
    holding("held.html", "慢页", since)
    pages = srv.asked("/held.html")
    toolbar_button(p, bar, window, "#reload-button")
    # The engine may take the image still on its way for the reloaded page too.
    desk.wait_until(lambda: srv.asked("/held.html") > pages, 30, "the page to be asked for again")
    srv.release(IMAGE)
    shows(showing("慢页", held, [(held, "慢页")] + earlier), "刷新 while the page was loading, once the page came")

    # Enter pressed twice on one address: the second load's finish counts.
    earlier = looks()["history"]
    srv.hold(IMAGE)
    pages, since = srv.asked("/held.html"), srv.asked(IMAGE)
    type_address(p, bar, window, "#toolbar-address", held, enters=2)
    # The engine may drop the first press's load before it reaches the server;
    # the second's comes soon after it, and the page stays held until then.
    desk.wait_until(lambda: srv.asked("/held.html") > pages, 30, "held.html asked for by the presses")
    holding("held.html", "慢页", since)

    def no_more_asks():
        n = srv.asked("/held.html")
        return desk.stays(lambda: srv.asked("/held.html") == n, 1)
    desk.wait_until(no_more_asks, 30, "held.html to be asked for no more")
    srv.release(IMAGE)
    shows(showing("慢页", held, [(held, "慢页")] + earlier), "Enter pressed twice, once the page came")

    # A place in the page asked for while the page loads: the page ends there.
    earlier = looks()["history"]
    srv.hold(IMAGE)
    since = srv.asked(IMAGE)
    type_address(p, bar, window, "#toolbar-address", held)
    holding("held.html", "慢页", since)
    type_address(p, bar, window, "#toolbar-address", held + "#end")
    srv.release(IMAGE)
    shows(showing("慢页", held + "#end", [(held + "#end", "慢页")] + earlier),
          "a #fragment asked for while the page was loading")

    c.check("Failed" not in p.stderr_text(), "the program reported no failure")

sys.exit(c.done())
