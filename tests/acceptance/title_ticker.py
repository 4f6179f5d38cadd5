#!/usr/bin/env python3
"""A page that changes its title hundreds of times (a ticker, a counter) names
its window and its toolbar with every change, but rewrites app-data.json only
a few times: its history entry takes one of the first titles and keeps it, and
the file rests as soon as the page does."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import open_from_launcher, toolbar  # noqa: E402

TICKS = 400


c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("ticker.html")

with desk.Program() as p:
    p.wait_launcher()
    window = open_from_launcher(p, address, "滚动标题")
    desk.wait_until(lambda: [h["title"] for h in p.app_data()["history"]] == ["滚动标题"], what="the visit")
    replaced = desk.Replacements(p.data_dir, "app-data.json")
    c.check(desk.stays(lambda: replaced() == 0, 1.5), "app-data.json rests once the visit is written")

    p.eval(address, "let tick = 0; const ticker = setInterval(() => { document.title = '第 ' + (++tick) + ' 条';"
                    " if (tick === %d) clearInterval(ticker); }, 5); true" % TICKS)
    last = f"第 {TICKS} 条"
    c.wait(lambda: desk.x.title(window.id) == last, f"the window is named after the last title ({last})", 60)
    c.wait(lambda: p.eval(toolbar(1), "document.querySelector('#toolbar-title').textContent") == last,
           "the toolbar shows the last title")
    c.check(desk.stays(lambda: replaced() <= 5, 3), f"app-data.json was replaced a few times, not at every "
            f"title ({replaced()} for {TICKS} titles)")
    titles = [h["title"] for h in p.app_data()["history"]]
    c.check(len(titles) == 1 and titles[0] in [f"第 {n} 条" for n in range(1, TICKS + 1)],
            f"the one visit is titled with one of the page's titles ({titles})")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
