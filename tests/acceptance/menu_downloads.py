#!/usr/bin/env python3
"""The engine's own menu on a link offers to download it; a page that links a
file of the user's (file:) gets nothing copied into the download folder that
way, while the same menu item on one of the page's own links still downloads
it."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import open_from_launcher  # noqa: E402

c = desk.Checks()
pages = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
home = os.environ["HOME"]
downloads = os.path.join(home, "Downloads")
secret = os.path.join(home, "secret-notes.txt")
with open(secret, "w") as f:
    f.write("the user's secret\n")


def saved():
    try:
        return sorted(n for n in os.listdir(downloads) if not n.endswith(".wkdownload"))
    except FileNotFoundError:
        return []


srv = desk.PageServer(pages)
address = srv.url("menu_links.html")

with desk.Program() as p:
    p.wait_launcher()
    window = open_from_launcher(p, address, "菜单链接")
    p.eval(address, "document.querySelector('#local').href = %r; true" % ("file://" + secret))
    offset = window.h - p.eval(address, "window.innerHeight")

    def download_from_menu(selector):
        """Right-click on the link, then the menu's third item (下载链接文件)."""
        x, y = p.element_centre(address, selector)
        desk.x.click(window.x + x, window.y + offset + y, button=3)
        desk.wait_until(lambda: desk.x.windows(".", visible_only=True) and True, what="the menu")
        desk.x.key("Down Down Down Return")

    download_from_menu("#local")
    c.check(desk.stays(lambda: saved() == [], 3), f"a link to a file of the user's downloads nothing ({saved()})")

    download_from_menu("#remote")
    c.wait(lambda: "payload.txt" in saved(), "the page's own link downloads from the same menu item")
    c.equal(p.eval(address, "location.href"), address, "the page stays where it was")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
