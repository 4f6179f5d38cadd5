#!/usr/bin/env python3
"""A page that gives itself an address of megabytes (history.replaceState
while it loads) does not get it into the user's files: window-state.json
keeps the address the window was opened with and stays small, and the next
start restores the window on the page (with the long address the server
refused it, and every save of the window wrote two megabytes)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import open_from_launcher, recorded_urls  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("long_address.html")


def state_size(p):
    return os.path.getsize(os.path.join(p.data_dir, "window-state.json"))


with desk.Program() as p:
    p.wait_launcher()
    window = open_from_launcher(p, address, "长地址")
    c.equal(len(p.eval(lambda t: t["url"].startswith(address), "location.href")), len(address) + 2000001,
            "the page gave itself its long address")
    c.wait(lambda: recorded_urls(p) == [address], "window-state.json names the address the window was opened with")
    c.check(desk.stays(lambda: state_size(p) < 4096, 1), f"and stays small ({state_size(p)} bytes)")
    c.check(all(len(e["url"]) < 4096 for e in p.app_data()["history"]), "the history keeps no long address")
    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

with desk.Program() as p:
    p.wait_launcher()
    c.wait(lambda: desk.x.windows("^长地址$", visible_only=True), "the next start restores the window on the page", 40)
    c.check(state_size(p) < 4096, f"window-state.json is still small ({state_size(p)} bytes)")
    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
