#!/usr/bin/env python3
"""A page that sends itself on every few milliseconds with nobody touching it
(to a new address, by pop-ups into its own view, by reloading itself; 550
loads) does not flood the history: its first 20 visits are recorded, and from
then on the loop goes on in its own newest entry, which ends on the page it
rests on; none of the user's older entries is pushed out of the capped
history, and app-data.json is replaced about once a second meanwhile, not at
every load. A link the user clicks afterwards records its visit again, and so
does every hop its target takes by script."""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_element, click_in_content, history_urls, open_from_launcher, toolbar, type_address  # noqa: E402

LOOP_VISITS = 20  # recorded before the loop goes on in its own entry
OLDER = 470  # the user's entries from before, with room for this run's

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
first, loop, second = srv.url("visit-a.html"), srv.url("self_loop.html"), srv.url("visit-b.html")
srv.fresh("/self_loop.html")  # every reload asks the server, as a real page's would
hops = [srv.url(f"hops.html?left={n}") for n in (2, 1, 0)]
older = [{"id": f"h-1700000000000-{n}", "url": f"https://older.example/{n}", "title": f"以前的 {n}",
          "visitedAt": 1700000000000 - n} for n in range(OLDER)]


def looping(t):
    return t["url"].startswith(loop)


def history(p):
    return (p.app_data() or {}).get("history", [])


program = desk.Program()
os.makedirs(program.data_dir, exist_ok=True)
with open(os.path.join(program.data_dir, "app-data.json"), "w", encoding="utf-8") as f:
    json.dump({"version": 2, "defaultBookmarksSeedVersion": 1, "bookmarks": [], "bookmarkCategories": [],
               "history": older, "settings": {"searchEngine": "bing", "shortcut": "Ctrl+Alt+B",
                                              "themePreference": "light", "keepRunningAfterLastWindow": True}},
              f, ensure_ascii=False)

with program as p:
    p.wait_launcher()
    window = open_from_launcher(p, first, "访问甲")
    desk.wait_until(lambda: history_urls(p)[:1] == [first], 40, "the user's visit")

    replaced = desk.Replacements(p.data_dir, "app-data.json")
    began = time.monotonic()
    type_address(p, toolbar(1), window, "#toolbar-address", loop)
    c.wait(lambda: p.eval(looping, "document.documentElement.dataset.rests === 'true'", timeout=5),
           "the page sent itself on 550 times and rests", 400)
    looped = time.monotonic() - began
    rests_at = p.eval(looping, "location.href")
    c.wait(lambda: [(e["url"], e["title"]) for e in history(p)[:1]] == [(rests_at, "自跳转")],
           "the newest entry is the page the loop rests on, with its title", 20)
    # Its first visits at once, then about one a second; generous for a busy machine.
    bound = 2 * (1 + LOOP_VISITS) + 2 * looped
    c.check(replaced() <= bound, f"app-data.json was replaced {replaced()} times for 551 loads in {looped:.1f} s"
            f" (at most {bound:.0f})")
    print(f"   {replaced() / max(looped, 1):.1f} replacements a second while the page looped")

    entries = history(p)
    own = [e for e in entries if e["url"].startswith(loop)]
    c.check(1 < len(own) <= 1 + LOOP_VISITS, f"the loop kept its first visits and one entry ({len(own)} entries)")
    c.check(entries[-OLDER:] == older and entries[len(own)]["url"] == first,
            f"none of the user's entries was pushed out ({len(entries)} entries)")
    c.equal(desk.x.title(window.id), "自跳转", "the window is still named after the page")

    # The toolbar's menu the address was typed in lies over the page: closed
    # first, as a user closes it.
    click_element(p, toolbar(1), window, "#more-button")
    desk.wait_until(lambda: p.eval(toolbar(1), "document.querySelector('#more-menu').dataset.open !== 'true'"),
                    what="the toolbar's menu to close")
    click_in_content(p, looping, window, "#onward")
    c.wait(lambda: history_urls(p)[:4] == [second, *reversed(hops)], "the link the user clicks records its visit,"
           " and each hop of its target by script", 40)
    c.equal(desk.x.title(window.id), "访问乙", "the window shows where the link led")
    c.check(history(p)[-OLDER:] == older, "the user's older entries are all still there")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
