#!/usr/bin/env python3
"""A page that sends itself on every few milliseconds with nobody touching it
(to a new address, by pop-ups into its own view, by reloading itself; 550
loads) does not flood the history: the user's earlier entries stay, the page's
own loads record their first few visits only, and app-data.json is replaced a
few times, not at every load (each one rewrote the whole file, and the capped
history lost every entry of the user's). A link the user clicks afterwards
records its visit again, and so does every hop its target takes by script."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_element, click_in_content, history_urls, open_from_launcher, toolbar, type_address  # noqa: E402

PAGE_VISITS_IN_A_ROW = 5

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
first, loop, second = srv.url("visit-a.html"), srv.url("self_loop.html"), srv.url("visit-b.html")
srv.fresh("/self_loop.html")  # every reload asks the server, as a real page's would
hops = [srv.url(f"hops.html?left={n}") for n in (2, 1, 0)]


def looping(t):
    return t["url"].startswith(loop)


with desk.Program() as p:
    p.wait_launcher()
    window = open_from_launcher(p, first, "访问甲")
    desk.wait_until(lambda: history_urls(p) == [first], 40, "the user's visit")

    replaced = desk.Replacements(p.data_dir, "app-data.json")
    type_address(p, toolbar(1), window, "#toolbar-address", loop)
    c.wait(lambda: p.eval(looping, "document.documentElement.dataset.rests === 'true'", timeout=5),
           "the page sent itself on 550 times and rests", 180)
    c.check(desk.stays(lambda: replaced() <= 2 * (1 + PAGE_VISITS_IN_A_ROW), 1.5),
            f"app-data.json was replaced a few times (a visit and its title each), not at every load "
            f"({replaced()} for 551 loads)")

    urls = history_urls(p)
    own = [u for u in urls if u.startswith(loop + "?")]
    c.check(first in urls and loop in urls, f"the user's entries are still in the history ({len(urls)} entries)")
    c.equal(len(own), PAGE_VISITS_IN_A_ROW, "the page's own loads recorded their first few visits only")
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

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
