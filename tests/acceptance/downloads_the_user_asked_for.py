#!/usr/bin/env python3
"""What the user asks to download is saved, whenever it comes: an attachment
address typed in the launcher (its new window, which shows no page, stops
loading) and one typed in a toolbar's address field; a clicked link whose
server answers 12 s later; the download a page starts 12 s after a click on its
button; the three files of one click on a "download all" button, and the two
of a button that clicks two download links in one go. A page that starts a
download with nobody pressing in it saves nothing. The page itself waits
(setTimeout, a slow server); the scenario waits for the files."""
import functools
import http.server
import os
import re
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_in_content, close_toolbar_menu, toolbar, type_address  # noqa: E402

LATE = 12  # seconds

c = desk.Checks()
pages = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
downloads = os.path.join(os.environ["HOME"], "Downloads")
os.makedirs(downloads, exist_ok=True)


def body(name):
    return f"the file {name}\n".encode()


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path not in ("/attach.bin", "/late.bin"):
            return super().do_GET()
        name = query.partition("=")[2]
        if path == "/late.bin":
            time.sleep(LATE)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", f'attachment; filename="{name}"')
        self.send_header("Content-Length", str(len(body(name))))
        self.end_headers()
        self.wfile.write(body(name))


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=pages))
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}/"
page = base + "asked_downloads.html"


def saved(name):
    return desk.downloaded(downloads, name)


def named(prefix):
    return sorted(n for n in os.listdir(downloads) if n.startswith(prefix) and not n.endswith(".wkdownload"))


with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher")[0]
    type_address(p, desk.LAUNCHER, launcher, "#address-input", base + "attach.bin?name=launcher.txt")
    c.equal(desk.wait_until(lambda: saved("launcher.txt"), 40, "launcher.txt"), body("launcher.txt"),
            "an attachment address typed in the launcher is saved")

    # The window it opened shows no page and is done loading, with nothing to
    # bring back at the next start; its toolbar takes the next address.
    window = desk.wait_until(lambda: [w for w in desk.x.windows("^Wispane$", visible_only=True)
                                      if w.id != launcher.id], 40, "the new window")[0]
    c.wait(lambda: p.eval(toolbar(1), "document.body.dataset.browserLoadState") == "finished",
           "the new window's toolbar stops loading once the file is saved")
    c.wait(lambda: [w.get("url") for w in (p.window_state() or {}).get("windows", [])] == [""],
           "its saved record keeps no address to load again")
    type_address(p, toolbar(1), window, "#toolbar-address", base + "attach.bin?name=toolbar.txt")
    c.equal(desk.wait_until(lambda: saved("toolbar.txt"), 40, "toolbar.txt"), body("toolbar.txt"),
            "an attachment address typed in the toolbar's address field is saved")

    type_address(p, toolbar(1), window, "#toolbar-address", page)
    close_toolbar_menu(p, toolbar(1), window)
    window = desk.wait_until(lambda: desk.x.windows("^" + re.escape("要下载") + "$", visible_only=True), 40,
                             "the page's window")[0]
    desk.wait_until(lambda: p.eval(page, "document.body.dataset.autoTried") == "1", 40,
                    "the page to start a download of its own")

    click_in_content(p, page, window, "#all")
    files = ["all-1.txt", "all-2.txt", "all-3.txt"]
    c.wait(lambda: named("all") == files and all(map(saved, files)), "one click on a button that downloads three "
           "files saves the three", 40)
    click_in_content(p, page, window, "#both")
    files = ["both-1.txt", "both-2.txt"]
    c.wait(lambda: named("both") == files and all(map(saved, files)), "one click on a button that clicks two download "
           "links in one go saves the two", 40)

    # One after the other: the page's download link would stop the load of
    # the clicked one, as any navigation of the page does.
    click_in_content(p, page, window, "#later")
    c.equal(desk.wait_until(lambda: saved("later.txt"), LATE + 60, "later.txt"), body("later.txt"),
            "the download a page starts 12 s after the click on its button is saved")
    click_in_content(p, page, window, "#late")
    c.equal(desk.wait_until(lambda: saved("late.txt"), LATE + 60, "late.txt"), body("late.txt"),
            "a clicked link whose server answers 12 s later is saved")
    c.equal(p.eval(page, "location.href"), page, "the page stays where it was")

    c.equal(named("auto"), [], "the download the page started with nobody pressing saved nothing")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

server.shutdown()
sys.exit(c.done())
