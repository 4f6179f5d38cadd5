#!/usr/bin/env python3
"""A load that fails leaves the history as it was: an unreachable address typed
into a window's toolbar adds no second entry for the page before it, a new
window whose first load fails writes no history error, and the next page that
loads is recorded as usual."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import history_urls, toolbar, type_address  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
first, later = srv.url("visit-b.html"), srv.url("visit-a.html")
# Ports nothing listens on: the connection is refused.
unreachable = f"http://127.0.0.1:{desk.free_port()}/"
unreachable_new = f"http://127.0.0.1:{desk.free_port()}/nothing"


def error_pages(p):
    """How many views show the engine's page for a refused connection."""
    shown = 0
    for t in p.targets():
        if t["url"].startswith(desk.ORIGIN):
            continue
        try:
            text = p.eval(lambda v, i=t["id"]: v["id"] == i, "document.body ? document.body.innerText : ''", 5)
        except (desk.PageError, LookupError, desk.Timeout):
            continue
        shown += "Connection refused" in (text or "")
    return shown


with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher window")[0]

    # A new window whose very first load fails.
    type_address(p, desk.LAUNCHER, launcher, "#address-input", unreachable_new)
    desk.wait_until(lambda: error_pages(p) == 1, 40, "the new window's error page")
    c.equal(history_urls(p), [], "the new window's failed first load adds no entry")

    p.invoke(desk.LAUNCHER, "open_browser", {"url": first})
    window = desk.wait_until(lambda: desk.x.windows("^访问乙$", visible_only=True), 40, "the second window")[0]
    desk.wait_until(lambda: history_urls(p) == [first], what="the first visit in the history")

    type_address(p, toolbar(2), window, "#toolbar-address", unreachable)
    desk.wait_until(lambda: error_pages(p) == 2, 40, "the error page of the failed load")
    # The toolbar tells the failure half a second after the engine, opening its
    # menu: the next address is typed once that has happened, not while it does.
    desk.wait_until(lambda: p.eval(toolbar(2), "document.body.dataset.browserLoadState === 'timeout' &&"
                                               " !document.querySelector('#load-error-panel').hidden"),
                    20, "the toolbar to tell the failure")
    c.equal(history_urls(p), [first], "the failed load adds no entry (none for the page before it either)")
    records = desk.wait_until(lambda: [r["url"] for r in (p.window_state() or {}).get("windows", [])
                                       if r["id"] == 2 and r["url"] != first],
                              what="the record of the window to change")
    c.equal(records, [unreachable], "the window's record holds the address it was sent to")

    # The window still records the page it loads next.
    type_address(p, toolbar(2), window, "#toolbar-address", later)
    desk.wait_until(lambda: history_urls(p) == [later, first], 40, "the next page's visit")
    c.check(True, "a page loaded after a failure is recorded as usual")

    err = p.stderr_text()
    c.check("HISTORY_RECORD_ERROR" not in err, "no history error on stderr")

sys.exit(c.done())
