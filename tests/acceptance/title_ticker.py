#!/usr/bin/env python3
"""A page that changes its title every 5 ms (a ticker, a counter) names its
window and its toolbar with every change, and its history entry ends on its
last title; app-data.json is replaced about once a second meanwhile, not at
every title, and rests as soon as the page does. A title that changed just
before the program quits is in app-data.json after it."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import open_from_launcher, toolbar  # noqa: E402

TICKS = 400
TICKER = ("(() => { let tick = 0; const ticker = setInterval(() => { document.title = '%s ' + (++tick);"
          " if (tick === %d) clearInterval(ticker); }, 5); })(); true")


def history_titles(p):
    return [h["title"] for h in (p.app_data() or {}).get("history", [])]


c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("ticker.html")

with desk.Program() as p:
    p.wait_launcher()
    window = open_from_launcher(p, address, "滚动标题")
    desk.wait_until(lambda: history_titles(p) == ["滚动标题"], what="the visit")
    replaced = desk.Replacements(p.data_dir, "app-data.json")
    c.check(desk.stays(lambda: replaced() == 0, 1.5), "app-data.json rests once the visit is written")

    began = time.monotonic()
    p.eval(address, TICKER % ("新闻", TICKS))
    last = f"新闻 {TICKS}"
    c.wait(lambda: desk.x.title(window.id) == last, f"the window is named after the last title ({last})", 60)
    ticked = time.monotonic() - began
    c.wait(lambda: p.eval(toolbar(1), "document.querySelector('#toolbar-title').textContent") == last,
           "the toolbar shows the last title")
    c.wait(lambda: history_titles(p) == [last], "the history entry ends on the last title", 20)
    c.check(desk.stays(lambda: history_titles(p) == [last], 2), "and keeps it")
    # About one replacement a second while the titles change, and one for the
    # last; generous for a busy machine, far below one a title.
    bound = 3 + 2 * ticked
    c.check(replaced() <= bound, f"app-data.json was replaced {replaced()} times for {TICKS} titles in "
            f"{ticked:.1f} s (at most {bound:.0f})")
    print(f"   {replaced() / max(ticked, 1):.1f} replacements a second while the title ticked")

    # Quitting right after a burst of titles: the last one is written on the way out.
    p.eval(address, TICKER % ("快讯", 20))
    c.wait(lambda: desk.x.title(window.id) == "快讯 20", "the second burst's last title names the window", 30)
    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")
    c.equal(history_titles(p), ["快讯 20"], "app-data.json holds the last title after the quit")

sys.exit(c.done())
