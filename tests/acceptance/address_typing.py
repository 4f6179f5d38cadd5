#!/usr/bin/env python3
"""The toolbar's address field keeps what the user is typing while the page
moves on underneath: a title that ticks, a slow load that finishes, a page
that sends the reader on by script. The toolbar's title and load state follow
the page meanwhile, and the address typed is the one that loads. Escape, or
the focus leaving the field without Enter, puts the page's address back."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_field, open_toolbar_menu, toolbar  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
IMAGE = "/slow.svg"
start = srv.url("visit-a.html")
bar = toolbar(1)
TICKER = ("(() => { let tick = 0; const ticker = setInterval(() => { document.title = '新闻 ' + (++tick);"
          " if (tick === 3000) clearInterval(ticker); }, 10); })(); true")


def field():
    return p.eval(bar, "document.querySelector('#toolbar-address').value")


def toolbar_title():
    return p.eval(bar, "document.querySelector('#toolbar-title').textContent")


def status():
    return p.eval(bar, "document.querySelector('#toolbar-status').textContent")


def recorded():
    return [r["url"] for r in (p.window_state() or {}).get("windows", [])]


def begin_typing():
    open_toolbar_menu(p, bar, window)
    click_field(p, bar, window, "#toolbar-address")
    desk.x.key("ctrl+a")


def ticking(page):
    p.eval(page, TICKER)
    desk.wait_until(lambda: (toolbar_title().split(" ") + ["0"])[1].isdigit()
                    and int(toolbar_title().split(" ")[1]) >= 20, 30, "the title to tick")


def slow_load(_):
    srv.hold(IMAGE)
    since = srv.asked(IMAGE)
    p.invoke(bar, "navigate_browser", {"url": srv.url("held.html")})
    desk.wait_until(lambda: srv.asked(IMAGE) > since, 30, "held.html to ask for its image")
    desk.wait_until(lambda: status() == "正在加载…" and toolbar_title() == "慢页", 30, "held.html to be loading")
    srv.release(IMAGE)
    desk.wait_until(lambda: status() == "加载完成", 30, "held.html to finish")


def hopping(_):
    p.invoke(bar, "navigate_browser", {"url": srv.url("hops.html?left=3")})
    desk.wait_until(lambda: toolbar_title() == "访问乙" and status() == "加载完成", 30, "the hops to end")


# What moves the page on while the user types (between the two halves of the
# typing): each waits until the toolbar has shown it.
CASES = [("a ticking title", ticking), ("a slow load that finishes", slow_load), ("a page that hops on", hopping)]

with desk.Program() as p:
    p.wait_launcher()
    _, window = p.open_window(start, "访问甲")
    desk.wait_until(lambda: field() == start, 30, "the field to name the first page")

    for n, (name, move_on) in enumerate(CASES, 1):
        typed = srv.url(f"plain.html?typed={n}")
        page = recorded()[0]
        begin_typing()
        half = len(typed) // 2
        desk.x.type(typed[:half])
        desk.wait_until(lambda: field() == typed[:half], what="the keys typed to reach the field")
        move_on(page)
        c.equal(field(), typed[:half], f"{name}: the field kept the half typed while the page moved on")
        desk.x.type(typed[half:])
        c.wait(lambda: field() == typed, f"{name}: the field holds what was typed")
        desk.x.key("Return")
        c.wait(lambda: recorded() == [typed] and field() == typed and toolbar_title() == "普通网页",
               f"{name}: the typed address loads, and the field and the record name it", 40)
        if not c.check(desk.x.title(window.id) == "普通网页", f"{name}: the window is named after the typed page"):
            print(f"  window {desk.x.title(window.id)!r} field {field()!r} record {recorded()}")

    # Giving up on a typed text: the field names the page again.
    here = srv.url("plain.html?typed=3")
    begin_typing()
    desk.x.type("http://127.0.0.1/elsewhere")
    desk.x.key("Escape")
    c.wait(lambda: field() == here, "Escape puts the page's address back")
    begin_typing()
    desk.x.type("http://127.0.0.1/elsewhere")
    desk.x.click(window.x + 20, window.y + window.h - 20)  # into the page, beside the open menu
    c.wait(lambda: field() == here, "the focus leaving the field puts the page's address back")
    c.check(desk.stays(lambda: recorded() == [here], 1), "and the window stays where it was")

    c.check("Failed" not in p.stderr_text(), "the program reported no failure")

sys.exit(c.done())
