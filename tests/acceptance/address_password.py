#!/usr/bin/env python3
"""A password inside an address is never shown or stored. Typed into the
launcher, such an address is refused with its message and opens nothing. Reached
by a link in a page, it signs the page in (the engine takes the credentials for
the request), but the toolbar's address field, the launcher's lists, the
clipboard after "复制网址" and every file under the data folder hold the
address without the password (the user name stays), and the engine's own
question of such a page is titled with the address without it."""
import base64
import http.server
import os
import re
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import addressing  # noqa: E402
import desk  # noqa: E402

c = desk.Checks()
EXPECTED = "Basic " + base64.b64encode(b"user:secret").decode()
signed_in = []


class Site(http.server.BaseHTTPRequestHandler):
    """A start page with a link to /page, which loads only with the credentials
    of that link (HTTP sign-in)."""

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/":
            link = f"http://user:secret@127.0.0.1:{port}/page"
            page = (f"<!doctype html><html><head><meta charset='utf-8'><title>起始页</title></head><body>"
                    f"<a id='link' href='{link}' style='display:block;font-size:40px;padding:40px'>去</a>"
                    f"<a id='ask' href='http://user:secret@127.0.0.1:{port}/ask'>问</a>"
                    f"</body></html>")
            return self.answer(200, page.encode("utf-8"))
        if self.path == "/ask":
            # Open to all: its address alone differs between the two windows.
            page = "<!doctype html><html><head><meta charset='utf-8'><title>提问页</title></head><body></body></html>"
            return self.answer(200, page.encode("utf-8"))
        if self.headers.get("Authorization") != EXPECTED:
            return self.answer(401, headers=[("WWW-Authenticate", 'Basic realm="test"')])
        signed_in.append(self.path)
        page = "<!doctype html><html><head><meta charset='utf-8'><title>第一页</title></head><body>第一页</body></html>"
        self.answer(200, page.encode("utf-8"))


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
threading.Thread(target=server.serve_forever, daemon=True).start()
port = server.server_address[1]
start = f"http://127.0.0.1:{port}/"
typed = f"http://user:secret@127.0.0.1:{port}/page"
shown = f"http://user@127.0.0.1:{port}/page"
TOOLBAR = addressing.toolbar(1)

# Everything a page shows: its markup with every attribute, and what its fields hold.
PAGE_TEXT = ("document.documentElement.outerHTML + '\\n' + [...document.querySelectorAll('input, textarea')]"
             ".map((e) => e.value).join('\\n')")


def files_with_secret(folder):
    hits = []
    for dirpath, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(dirpath, name)
            try:
                with open(path, "rb") as f:
                    if b"secret" in f.read():
                        hits.append(path)
            except OSError:
                pass
    return hits


def launcher_lists(p):
    """The text of the launcher's list of open windows and of its history."""
    return p.eval(desk.LAUNCHER, "[...document.querySelectorAll('#history-list, #window-list')]"
                                 ".map((e) => e.outerHTML).join('\\n')")


with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher window")[0]

    # Typed into the launcher, the address is refused and opens nothing.
    addressing.type_address(p, desk.LAUNCHER, launcher, "#address-input", typed)
    c.wait(lambda: p.eval(desk.LAUNCHER, "document.querySelector('#form-message').textContent")
           == "地址栏不允许包含明文用户名或密码。", "the launcher refuses the typed address with its message")
    c.check(desk.stays(lambda: p.invoke(desk.LAUNCHER, "list_browser_windows", {}) == [], 2.0),
            "no window opens for it")

    # Reached by a link in a page, it signs the page in.
    window = addressing.open_from_launcher(p, start, "起始页")
    addressing.click_in_content(p, start, window, "#link")
    desk.wait_until(lambda: desk.x.title(window.id) == "第一页", 40, "the signed-in page to show")
    c.check(signed_in == ["/page"], "the engine signed in with the credentials of the link")

    desk.wait_until(lambda: addressing.history_urls(p)[:1] == [shown], 40, "the visit in the history")
    desk.wait_until(lambda: addressing.recorded_urls(p) == [shown], 40, "the window's record")
    c.equal(p.invoke(desk.LAUNCHER, "list_browser_windows", {})[0]["url"], shown, "the open window's address")

    lists = desk.wait_until(lambda: (lambda t: shown in t and t)(launcher_lists(p)), 40,
                            "the launcher's lists to show the window and the visit")
    c.check("secret" not in lists and "user@127.0.0.1" in lists, "the launcher's lists leave the password out")

    desk.wait_until(lambda: p.eval(TOOLBAR, "document.querySelector('#toolbar-address').value") == shown, 40,
                    "the toolbar's address field to show the address")
    c.check("secret" not in p.eval(TOOLBAR, PAGE_TEXT), "the toolbar shows the password nowhere")

    # "复制网址" in the more menu, clicked with the pointer.
    desk._run("sh", "-c", "printf before | xclip -selection clipboard -i >/dev/null 2>&1")
    desk.wait_until(lambda: desk.x.clipboard() == "before", what="the clipboard to hold the first text")
    addressing.click_element(p, TOOLBAR, window, "#more-button")
    desk.wait_until(lambda: p.eval(TOOLBAR, "document.querySelector('#more-menu').dataset.open === 'true' &&"
                                            " window.innerHeight >= 300"), what="the more menu to open")
    addressing.click_element(p, TOOLBAR, window, "#copy-url-button")
    desk.wait_until(lambda: desk.x.clipboard() != "before", what="the copy")
    c.equal(desk.x.clipboard(), shown, "the clipboard holds the address without the password")

    c.equal(files_with_secret(p.data_dir), [], "no file under the data folder holds the password")
    c.check("secret" not in p.stderr_text(), "no line on stderr holds the password")

    # The engine's question of a page reached with the password is titled with
    # the page's address: its view shows just what a window at the address
    # without the password shows with the same question.
    for shown_window in p.invoke(desk.LAUNCHER, "list_browser_windows", {}):
        p.invoke(desk.LAUNCHER, "close_browser_window", {"browserId": shown_window["browserId"]})
    desk.wait_until(lambda: not p.invoke(desk.LAUNCHER, "list_browser_windows", {}), 40, "the window to close")
    first = addressing.open_from_launcher(p, start, "起始页")
    addressing.click_in_content(p, start, first, "#ask")
    desk.wait_until(lambda: desk.x.title(first.id) == "提问页", 40, "the asking page reached with the password")
    p.invoke(desk.LAUNCHER, "open_browser", {"url": f"http://user@127.0.0.1:{port}/ask"})
    second = desk.wait_until(lambda: [w for w in desk.x.windows("^提问页$", visible_only=True) if w.id != first.id],
                             40, "the second asking window")[0]
    width, height = desk.x.screen_size()
    desk._run("xdotool", "windowmove", str(first.id), "0", "0")
    desk._run("xdotool", "windowmove", str(second.id), str(width // 2), "0")
    first = desk.wait_until(lambda: (lambda w: w.x < width // 2 and w)(desk.x.window(first.id)), what="the first aside")
    second = desk.wait_until(lambda: (lambda w: w.x >= width // 2 and w)(desk.x.window(second.id)),
                             what="the second aside")
    c.equal((first.w, first.h), (second.w, second.h), "the two windows are of one size")

    def asking(with_secret):
        return lambda t: t["url"].endswith("/ask") and ("secret" in t["url"]) == with_secret

    # Read before the questions: a page waiting in alert() runs no script.
    offsets = {w.id: w.h - p.eval(asking(w.id == first.id), "window.innerHeight") for w in (first, second)}

    def page_area(window):
        offset = offsets[window.id]
        return subprocess.run(["import", "-window", "root", "-crop",
                               f"{window.w}x{window.h - offset}+{window.x}+{window.y + offset}",
                               "-depth", "8", "rgb:-"], capture_output=True, check=True, timeout=30).stdout

    blank = page_area(first)
    for with_secret in (True, False):
        p.eval(asking(with_secret), "setTimeout(() => alert('同一个问题'), 0), 1")
    desk.wait_until(lambda: page_area(first) != blank and page_area(second) != blank, 20,
                    "both questions to show")
    c.wait(lambda: page_area(first) == page_area(second), "the question's title leaves the password out", 10)

# Once the program has ended (its last save of the windows included).
c.equal(files_with_secret(p.data_dir), [], "after the end, no file under the data folder holds the password")

sys.exit(c.done())
