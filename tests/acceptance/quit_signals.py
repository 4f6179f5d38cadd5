#!/usr/bin/env python3
"""The system's request to end (SIGTERM at a logout, SIGINT from Ctrl+C in a
terminal, SIGHUP when the terminal closes) quits the program as the tray's
退出 does: status 0, the windows still open keep their records and come back
at the next start, and a title the page took in its last second, which is
held for the write of its second, is in the history."""
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
ADDRESSES = {1: srv.url("named.html?one"), 2: srv.url("named.html?two")}


def records(p):
    return {r["id"]: r["url"] for r in (p.window_state() or {}).get("windows", [])}


def titles_of(p, address):
    return [h["title"] for h in (p.app_data() or {}).get("history", []) if h["url"] == address]


def shown(title):
    return bool(desk.x.windows("^" + title + "$", visible_only=True))


for number, sig in enumerate((signal.SIGTERM, signal.SIGINT, signal.SIGHUP), start=1):
    name = signal.Signals(sig).name
    desk.log(f"--- {name}")
    with desk.Program() as p:
        p.wait_launcher()
        if number == 1:
            for i, address in ADDRESSES.items():
                p.open_window(address, "页面 " + ("one" if i == 1 else "two"))
            c.wait(lambda: records(p) == ADDRESSES, "both windows are recorded")
        else:
            c.wait(lambda: shown("页面 one") and shown("页面 two"), f"before {name}: both windows came back")
            c.equal(sorted(w["browserId"] for w in p.invoke(desk.LAUNCHER, "list_browser_windows", {})), [1, 2],
                    "the launcher lists both windows")

        # The page renames itself twice right before the signal: the first
        # title is written at once, the second within the first's second
        # waits for the end of that second.
        last = f"最后的标题 {name}"
        for title in (f"中间的标题 {name}", last):
            p.eval(ADDRESSES[1], f"document.title = {title!r}")
            c.wait(lambda: p.eval(p.toolbar(1), "document.querySelector('#toolbar-title').textContent") == title,
                   f"the toolbar shows the page's title {title!r}")
        held = titles_of(p, ADDRESSES[1])[:1] != [last]
        os.kill(p.pid, sig)
        desk.log(f"note the last title was {'still held' if held else 'written already'} at the signal")
        try:
            status = p.wait_exit(30)
        except desk.Timeout:
            status = None
        c.equal(status, 0, f"{name} ends the program with status 0")
        c.equal(records(p), ADDRESSES, f"after {name} both windows keep their records")
        titles = titles_of(p, ADDRESSES[1])
        c.check(titles[:1] == [last], f"after {name} the history holds the title of the last second ({titles})")
        errors = [line for line in p.stderr_text().splitlines() if "_ERROR" in line]
        c.equal(errors, [], f"{name}: no error line")

with desk.Program() as p:
    p.wait_launcher()
    c.wait(lambda: shown("页面 one") and shown("页面 two"), "the next start brings both windows back")

sys.exit(c.done())
