#!/usr/bin/env python3
"""A window's saved record follows its page to a long address: a link clicked
to an address of 5,037 characters (past what a history entry keeps) is in
window-state.json, and the next start brings the window back on it. A page
that gives itself an address of megabytes (history.replaceState while it
loads) does not get it into the user's files: window-state.json keeps the
address the window was opened with and stays small, and the next start
restores the window on the page (with the long address the server refused it,
and every save of the window wrote two megabytes)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_in_content, open_from_launcher, recorded_urls  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("long_address.html")
link_page = srv.url("long_link.html")
target = srv.url("long_target.html?")


def state_size(p):
    return os.path.getsize(os.path.join(p.data_dir, "window-state.json"))


def target_href(p):
    return p.eval(lambda t: t["url"].startswith(target), "location.href")


with desk.Program() as p:
    p.wait_launcher()
    window = open_from_launcher(p, link_page, "长链接")
    click_in_content(p, link_page, window, "#go")
    c.wait(lambda: desk.x.windows("^长链接目标$", visible_only=True), "the link's page shows in the window", 40)
    long_link = target_href(p)
    c.equal(len(long_link), 5037, "the link's address has 5,037 characters")
    c.wait(lambda: recorded_urls(p) == [long_link], "window-state.json names the link's address")
    c.check(all(e["url"] != long_link for e in p.app_data()["history"]), "the history keeps no entry of it")

    p.open_window(address, "长地址")
    desk.wait_until(lambda: p.eval(lambda t: t["url"].startswith(address), "document.readyState") == "complete",
                    what="the page to load")
    c.equal(len(p.eval(lambda t: t["url"].startswith(address), "location.href")), len(address) + 2000001,
            "the page gave itself its long address")
    c.wait(lambda: recorded_urls(p) == sorted([address, long_link]),
           "window-state.json names the address the window was opened with")
    c.check(desk.stays(lambda: state_size(p) < 8192, 1), f"and stays small ({state_size(p)} bytes)")
    c.check(all(len(e["url"]) < 4096 for e in p.app_data()["history"]), "the history keeps no long address")
    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

with desk.Program() as p:
    p.wait_launcher()
    c.wait(lambda: desk.x.windows("^长链接目标$", visible_only=True), "the next start restores the link's window", 40)
    c.check(target_href(p) == long_link, "on the link's address")
    c.wait(lambda: desk.x.windows("^长地址$", visible_only=True), "and the other window on its page", 40)
    c.check(state_size(p) < 8192, f"window-state.json is still small ({state_size(p)} bytes)")
    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
