#!/usr/bin/env python3
"""A browser window keeps to web pages and keeps its real address: a click on an
about:blank link, or a page script sending itself to a data, blob, file or
about address, leaves the page where it is; an address on a port the engine
blocks, typed into the launcher or a toolbar, stays the window's address; after
a restart every window comes back with it, and no history error is written."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_in_content, content_urls, history_urls, recorded_urls, toolbar, type_address  # noqa: E402,E501

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
page_a, page_b = srv.url("visit-a.html"), srv.url("visit-b.html")
blocked = "http://127.0.0.1:1/"


with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher window")[0]

    type_address(p, desk.LAUNCHER, launcher, "#address-input", blocked)
    desk.wait_until(lambda: recorded_urls(p) == [blocked], 40, "the new window's record")

    p.invoke(desk.LAUNCHER, "open_browser", {"url": page_a})
    window = desk.wait_until(lambda: desk.x.windows("^访问甲$", visible_only=True), 40, "the second window")[0]
    desk.wait_until(lambda: p.eval(page_a, "document.readyState") == "complete", what="page A to load")

    # The user clicks the about:blank link: nothing happens, so the next link
    # on the same page still works.
    click_in_content(p, page_a, window, "#blank")
    click_in_content(p, page_a, window, "#next")
    desk.wait_until(lambda: page_b in content_urls(p), 40, "the next page after the about:blank click")
    c.check(True, "an about:blank link leaves the page where it was")

    # A page script sending its own window elsewhere.
    for target in ("'about:blank'", "'data:text/html,<p>data</p>'", "URL.createObjectURL(new Blob(['<p>b</p>'],"
                   " {type: 'text/html'}))", "'file:///etc/hostname'"):
        p.eval(page_b, f"location.href = {target}; true")
    c.check(desk.stays(lambda: page_b in content_urls(p), 2), "scripted about, data, blob and file addresses "
            "leave the page where it was")
    desk.wait_until(lambda: history_urls(p)[:1] == [page_b], what="B's visit")
    c.equal(history_urls(p), [page_b, page_a], "the history holds the two real visits")

    # The engine lets a page show an inline document in its own top frame (frames
    # need that address); the window's address and history do not follow it.
    p.eval(page_b, "location.href = 'about:srcdoc'; true")
    desk.wait_until(lambda: "about:srcdoc" in content_urls(p), what="the page to blank itself")
    c.check(desk.stays(lambda: recorded_urls(p) == sorted([blocked, page_b]), 2) and
            history_urls(p) == [page_b, page_a], "an about:srcdoc page is neither the record nor a visit")

    type_address(p, toolbar(2), window, "#toolbar-address", blocked)
    desk.wait_until(lambda: recorded_urls(p) == [blocked, blocked], 40, "the second window's record to change")
    c.check(desk.stays(lambda: recorded_urls(p) == [blocked, blocked], 2),
            "the blocked address stays the record of both windows")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")
    first_run = p.stderr_text()

c.equal(recorded_urls(p), [blocked, blocked], "both windows are saved with their address")

with desk.Program() as again:
    again.wait_launcher()
    desk.wait_until(lambda: all(again.targets() and any(t["url"].endswith(f"view=browser&browserId={i}")
                                                        for t in again.targets()) for i in (1, 2)),
                    60, "both windows to come back")
    c.check(True, "both windows come back after the restart")
    c.check(desk.stays(lambda: recorded_urls(again) == [blocked, blocked], 2), "their records keep the address")
    err = first_run + again.stderr_text()
    c.check("HISTORY_RECORD_ERROR" not in err, "no history error on stderr")

sys.exit(c.done())
