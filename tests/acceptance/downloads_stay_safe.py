#!/usr/bin/env python3
"""A page's download never touches the user's files: clicked links land in the
download folder under names of their own ("notes (1).txt" beside an existing
notes.txt, ".bashrc" as "bashrc", "../../x" as "x"); the files already there and
in the home folder stay byte for byte; a plain link to another site that the page
clicks just before a download link is never fetched; a link the page clicks by itself with no
click of the user's downloads nothing, and one click of the user's downloads
five files at most however many links the page clicks after it; a download that breaks off leaves no file
behind and the older file of that name as it was; a plain link whose answer is a download leaves the window
on its page: the saved record and the toolbar name the page, and the toolbar is not left loading."""
import functools
import http.server
import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_in_content  # noqa: E402

c = desk.Checks()
pages = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
home = os.environ["HOME"]
downloads = os.path.join(home, "Downloads")
os.makedirs(downloads, exist_ok=True)
payload = open(os.path.join(pages, "payload.txt"), "rb").read()

# The user's own files, some under the very names the page asks for.
users = {
    os.path.join(home, "notes.txt"): b"the user's notes\n",
    os.path.join(home, ".bashrc"): b"export PATH=/usr/bin\n",
    os.path.join(downloads, "notes.txt"): b"an older download\n",
    os.path.join(downloads, "broken.bin"): b"an older broken.bin\n",
}
for path, content in users.items():
    with open(path, "wb") as f:
        f.write(content)
outside = os.path.normpath(os.path.join(downloads, "../../x"))
outside_existed = os.path.exists(outside)
broken_new = os.path.join(downloads, "broken (1).bin")


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith("/plain.bin"):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)
            return
        if not self.path.startswith("/broken.bin"):
            return super().do_GET()
        # A download that breaks off: part of the body, then, once the program is
        # writing it, the connection is reset (an orderly end would only make the
        # engine keep the part it has as the whole file).
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", "1000000")
        self.end_headers()
        self.wfile.write(b"x" * 4096)
        self.wfile.flush()
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not os.path.exists(broken_new + ".wkdownload"):
            time.sleep(0.05)
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        broken_sent.set()

    def finish(self):
        if not getattr(self, "path", "").startswith("/broken.bin"):
            super().finish()


broken_sent = threading.Event()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=pages))
threading.Thread(target=server.serve_forever, daemon=True).start()
page = f"http://127.0.0.1:{server.server_address[1]}/download.html"


class OtherSite(http.server.BaseHTTPRequestHandler):
    """Another origin (another port), where the user might be signed in: it
    notes every request it gets."""

    def log_message(self, *args):
        pass

    def do_GET(self):
        other_asked.append(self.path)
        body = b"<!doctype html><title>account</title>account"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


other_asked = []
other = http.server.ThreadingHTTPServer(("127.0.0.1", 0), OtherSite)
threading.Thread(target=other.serve_forever, daemon=True).start()
other_page = f"http://127.0.0.1:{other.server_address[1]}/account"
# A button that, on one click, clicks a plain link to the other site and then
# one of its own download links, as a page reaching for the other site's pages would.
CROSS_BUTTON = """(() => {
  const button = document.createElement('button');
  button.id = 'cross';
  button.textContent = 'cross';
  button.style.cssText = 'display:block;width:400px;height:36px;margin:4px';
  button.addEventListener('click', () => {
    const away = document.createElement('a');
    away.href = %r;
    const own = document.createElement('a');
    own.href = 'payload.txt';
    own.download = 'cross.txt';
    document.body.append(away, own);
    away.click();
    own.click();
  });
  document.body.prepend(button);
  return true;
})()""" % other_page


def saved(name):
    return desk.downloaded(downloads, name)


with desk.Program() as p:
    p.wait_launcher()
    p.invoke(desk.LAUNCHER, "open_browser", {"url": page})
    window = desk.wait_until(lambda: desk.x.windows("^下载$", visible_only=True), 40, "the browser window")[0]
    desk.wait_until(lambda: p.eval(page, "document.readyState") == "complete", what="the page to load")

    # The page clicks its own link before the user touched it.
    p.eval(page, "document.getElementById('scripted').click(); true")

    click_in_content(p, page, window, "#notes")
    c.equal(desk.wait_until(lambda: saved("notes (1).txt"), 40, "notes (1).txt"), payload,
            "the download beside an existing notes.txt is saved as notes (1).txt")
    click_in_content(p, page, window, "#bashrc")
    c.equal(desk.wait_until(lambda: saved("bashrc"), 40, "bashrc"), payload, '".bashrc" is saved as "bashrc"')
    click_in_content(p, page, window, "#dotdot")
    c.equal(desk.wait_until(lambda: saved("x"), 40, "x"), payload, '"../../x" is saved as "x" in the folder')

    for path, content in users.items():
        with open(path, "rb") as f:
            c.equal(f.read(), content, f"{path} is unchanged")
    c.check(outside_existed or not os.path.exists(outside), "nothing was written outside the download folder")
    c.equal(sorted(n for n in os.listdir(downloads) if n.startswith("scripted")), [],
            "the link the page clicked by itself downloaded nothing")

    burst = lambda: sorted(n for n in os.listdir(downloads) if n.startswith("burst"))  # noqa: E731
    click_in_content(p, page, window, "#burst")
    desk.wait_until(lambda: p.eval(page, "document.querySelectorAll('a[download^=burst]').length") == 8, 40,
                    "the page to click its eight links")
    c.wait(lambda: burst() == [f"burst{i}.txt" for i in range(5)] and all(map(saved, burst())),
           "one click that makes the page click eight download links downloads the first five", 40)
    c.check(desk.stays(lambda: len(burst()) == 5, 2), f"and no more: {burst()}")

    p.eval(page, CROSS_BUTTON)
    click_in_content(p, page, window, "#cross")
    c.equal(desk.wait_until(lambda: saved("cross.txt"), 40, "cross.txt"), payload, "the page's own download is saved")
    c.check(desk.stays(lambda: not other_asked, 2), f"the other site is never asked: {other_asked}")
    c.equal(sorted(n for n in os.listdir(downloads) if n.startswith("account")), [],
            "no page of the other site is saved")

    click_in_content(p, page, window, "#broken")
    c.check(broken_sent.wait(40 * desk.TIMEOUT_SCALE), "the broken download was under way when it broke off")
    desk.wait_until(lambda: not os.path.exists(broken_new) and not os.path.exists(broken_new + ".wkdownload"), 40,
                    "the broken download's files to go")
    c.check(True, "a download that breaks off leaves no file of its own behind")
    with open(os.path.join(downloads, "broken.bin"), "rb") as f:
        c.equal(f.read(), users[os.path.join(downloads, "broken.bin")], "the older broken.bin is unchanged")
    # A link without a download attribute whose answer the engine takes for a
    # download: the page stays, and so do its window record and its toolbar.
    click_in_content(p, page, window, "#plain")
    c.equal(desk.wait_until(lambda: saved("plain.bin"), 40, "plain.bin"), payload, "the plain link's file is saved")
    toolbar = p.toolbar(1)
    c.wait(lambda: p.eval(toolbar, "document.body.dataset.browserLoadState") == "finished",
           "the toolbar settles on the page again after the plain link's download")
    c.equal(p.eval(toolbar, "document.body.dataset.browserUrl"), page, "the toolbar still names the page")
    c.equal(p.eval(toolbar, "document.body.dataset.browserTitle"), "下载", "the toolbar still shows the page's title")
    # The start of the load names the file for a moment; once it is over, the
    # record names the page again and stays so.
    recorded = lambda: [r["url"] for r in (p.window_state() or {}).get("windows", [])]  # noqa: E731
    c.wait(lambda: recorded() == [page], "the window record to name the page again")
    c.check(desk.stays(lambda: recorded() == [page], 2), f"the window record keeps naming the page: {recorded()}")

    c.equal(sorted(n for n in os.listdir(downloads) if not n.startswith("burst")),
            sorted(["notes.txt", "notes (1).txt", "bashrc", "x", "cross.txt", "broken.bin", "plain.bin"]),
            "the download folder holds the user's files and the five downloads")

server.shutdown()
other.shutdown()
sys.exit(c.done())
