#!/usr/bin/env python3
"""The launcher's window list refreshes every two seconds without asking the
site for its icon again: a site without one is asked once, however often the
list is drawn and whatever changes in the window's row."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
ROW = "document.querySelector('#window-list .window-row')"


def icon_requests():
    return [path for path in srv.requests if path.startswith("/favicon.ico")]


with desk.Program() as p:
    p.wait_launcher()
    p.invoke(desk.LAUNCHER, "open_browser", {"url": srv.url("plain.html")})
    desk.wait_until(lambda: desk.x.windows("^普通网页$", visible_only=True), 40, "the browser window")
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, f"!!{ROW} && {ROW}.querySelector('.window-title').textContent")
                    == "普通网页", what="the window's row")
    # The user looks at the list (icons off the screen load once scrolled near).
    p.eval(desk.LAUNCHER, f"{ROW}.scrollIntoView({{ block: 'center' }}), 1")
    desk.wait_until(icon_requests, what="the row to ask for the site's icon")

    # Six refreshes of the list, and the row's state changing twice on the way.
    refreshes = "window.__listed = 0; (() => { const list = document.querySelector('#window-count-label');" \
                " new MutationObserver(() => { window.__listed += 1; }).observe(list, { childList: true," \
                " characterData: true, subtree: true }); })(); 1"
    p.eval(desk.LAUNCHER, refreshes)
    p.invoke(desk.LAUNCHER, "hide_browser_window", {"browserId": 1})
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, f"{ROW}.dataset.visible") == "false", what="the row to show it hidden")
    p.invoke(desk.LAUNCHER, "show_browser_window", {"browserId": 1})
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, f"{ROW}.dataset.visible") == "true", what="the row to show it again")
    start = len(srv.requests)
    c.check(desk.stays(lambda: len(icon_requests()) == 1, 12.0), f"the icon was asked for once ({icon_requests()})")
    c.check(len(srv.requests) == start, f"nothing else was asked for meanwhile ({srv.requests[start:]})")
    c.check(p.eval(desk.LAUNCHER, f"{ROW}.querySelector('.favicon-letter').textContent") == "1",
            "the row shows the host's letter in place of the missing icon")

sys.exit(c.done())
