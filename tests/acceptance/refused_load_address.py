#!/usr/bin/env python3
"""A load the engine refuses, on a port kept from web pages (1) or on one where
nothing listens, leaves the window on the engine's error text, and the toolbar
still names the address the user asked for: its field, current_browser_url,
and 复制网址, which puts that address on the X clipboard, never about:blank;
the same for a new window whose very first load is refused. The toolbar stops
loading as soon as the engine refuses: its menu shows the failure with 重试,
long before a load's 25-second time-out would."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_element, open_toolbar_menu, toolbar, type_address  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
calm = srv.url("solid.html")
REFUSED = [
    ("a port kept from web pages", "http://127.0.0.1:1/", "Not allowed to use restricted network port"),
    ("a port nothing listens on", f"http://127.0.0.1:{desk.free_port()}/nothing", "Connection refused"),
]


def showing(p, text):
    """How many content views show `text`. (The engine gives the document that
    stands in for a refused port no address of its own: the views are read all.)"""
    shown = 0
    for t in p.targets():
        if t["url"].startswith(desk.ORIGIN):
            continue
        try:
            body = p.eval(lambda v, i=t["id"]: v["id"] == i, "document.body ? document.body.innerText : ''", 5)
        except (desk.PageError, LookupError, desk.Timeout):
            continue
        shown += text in (body or "")
    return shown


def copied(p, bar, window):
    """What 复制网址, clicked in the toolbar's menu, puts on the X clipboard."""
    desk._run("sh", "-c", "printf before | xclip -selection clipboard -i >/dev/null 2>&1")
    desk.wait_until(lambda: desk.x.clipboard() == "before", what="the clipboard to hold the first text")
    # Once the load has timed out, the menu offers the copy in its error panel.
    open_toolbar_menu(p, bar, window)
    button = p.eval(bar, "document.querySelector('#copy-url-button').offsetParent ? '#copy-url-button'"
                         " : '#load-error-copy-button'")
    click_element(p, bar, window, button)
    desk.wait_until(lambda: "复制" in p.eval(bar, "document.querySelector('#toolbar-status').textContent"),
                    what="the copy to report")
    return desk.x.clipboard()


FAILURE = ("(() => { const panel = document.querySelector('#load-error-panel');"
           " return [document.body.dataset.browserLoadState, panel.hidden ? '' :"
           " document.querySelector('#load-error-text').textContent,"
           " !!document.querySelector('#load-error-retry-button').offsetParent,"
           " document.querySelector('#toolbar-status').textContent]; })()")


def tells_failure(p, bar, what, since):
    """The toolbar tells the failure, well before the time-out would."""
    told = c.wait(lambda: (lambda s: s if s[1] else None)(p.eval(bar, FAILURE)),
                  f"{what}: the toolbar tells the failure", 20)
    c.check(time.monotonic() - since < 20, f"{what}: at once, not at the 25-second time-out")
    if told:
        c.equal(told[:3], ["timeout", "网页加载失败，请重试。", True],
                f"{what}: no longer loading, the failure text with 重试 in the menu")
        c.check(told[3] != "正在加载…", f"{what}: the status no longer says it loads ({told[3]})")


def names(p, bar, window, address, what):
    """The toolbar names `address` wherever it names the page."""
    c.wait(lambda: p.eval(bar, "document.querySelector('#toolbar-address').value") == address,
           f"{what}: the toolbar's field names the address asked for")
    c.equal(p.invoke(bar, "current_browser_url", {}), address, f"{what}: current_browser_url")
    c.equal(copied(p, bar, window), address, f"{what}: 复制网址 puts the address on the clipboard")


with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher")[0]

    # A new window whose first load is refused.
    what, address, text = REFUSED[0]
    since = time.monotonic()
    p.invoke(desk.LAUNCHER, "open_browser", {"url": address})
    c.wait(lambda: showing(p, text) == 1, f"a new window on {what}: it shows the engine's error text", 40)
    tells_failure(p, toolbar(1), f"a new window on {what}", since)
    first = desk.wait_until(lambda: [w for w in desk.x.windows("^Wispane$", visible_only=True)
                                     if w.id != launcher.id], 40, "the new window")[0]
    names(p, toolbar(1), first, address, f"a new window on {what}")
    desk.x.close(first.id)
    desk.wait_until(lambda: showing(p, text) == 0, 20, "the new window to close")

    # Addresses typed into the toolbar of a window showing a page.
    _, window = p.open_window(calm, "纯色页")
    for what, address, text in REFUSED:
        type_address(p, toolbar(2), window, "#toolbar-address", address)
        since = time.monotonic()
        c.wait(lambda: showing(p, text) == 1, f"{what}: the window shows the engine's error text", 40)
        tells_failure(p, toolbar(2), what, since)
        names(p, toolbar(2), window, address, what)

sys.exit(c.done())
