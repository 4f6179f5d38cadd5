#!/usr/bin/env python3
"""A remote page asks the user for a password (the engine's sign-in dialog
over the page) only when the user asked for what it loads: a page whose
pieces all answer 401 shows no dialog by itself, however often it asks, and
gets the server's own 401 answers; a click in the page that asks shows one; an
address the user types whose server asks only 12 s later shows one, and once
the user cancels it, the page that sends itself on from one such address to
the next (each showing the server's 401 page) brings no dialog back: the
click on the dialog's cancel button is no press in the page. The dialog dims
the page, which is how a user (and this scenario) sees it."""
import functools
import http.server
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_in_content, open_from_launcher, type_address  # noqa: E402

PAGE = (0xE8, 0xE0, 0xD0)
SLOW = 12  # seconds
c = desk.Checks()
asked = []


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith("/slow-locked"):
            time.sleep(SLOW)
        elif not self.path.startswith("/locked"):
            return super().do_GET()
        asked.append(self.path)
        # The answer to a cancelled sign-in: a page that goes on to the next locked address.
        n = int(self.path.partition("?")[2] or 0)
        body = ("<!doctype html><meta charset='utf-8'><title>锁住</title><body style='margin:0;height:100vh;"
                "background:#e8e0d0'><script>setTimeout(() => location.href = '/locked?%d', 50)</script>"
                % (n + 1)).encode()
        self.send_response(401)
        self.send_header("WWW-Authenticate", 'Basic realm="Wispane account %d"' % len(asked))
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


pages = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=pages))
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}/"
address = base + "sign_in.html"


def page_undimmed(window):
    """The page's own colour shows near the window's lower left corner."""
    return desk.x.pixel(window.x + 10, window.y + window.h - 10) == PAGE


def screen_rows(x, y, w, h):
    """The screen's pixels in the rectangle, as rows of (r, g, b)."""
    ppm = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "ppm:-"],
                         capture_output=True, check=True, timeout=30).stdout
    header = ppm.split(b"\n", 3)
    width, height = map(int, header[1].split())
    data = header[3]
    return [[tuple(data[(r * width + col) * 3:(r * width + col) * 3 + 3]) for col in range(width)]
            for r in range(height)]


def dialog_rows(window, toolbar_height):
    """The page area's pixels while a dialog shows over it (None otherwise): the
    dialog is the light box in the middle of the dimmed page."""
    rows = screen_rows(window.x, window.y + toolbar_height, window.w, window.h - toolbar_height)
    return rows if rows[len(rows) // 2][window.w // 2] != rows[-10][10] else None


def cancel(window, toolbar_height):
    """Clicks the dialog's Cancel, the left one of its two buttons at its foot
    (found on the screen, as the dialog's size follows the page's text)."""
    top = window.y + toolbar_height
    middle_x = window.w // 2
    rows = desk.wait_until(lambda: dialog_rows(window, toolbar_height), what="the dialog drawn")
    dimmed = rows[-10][10]
    middle_y = len(rows) // 2
    left = middle_x
    while rows[middle_y][left - 1] != dimmed:
        left -= 1
    column = (left + middle_x) // 2
    bottom = middle_y
    while rows[bottom + 1][column] != dimmed:
        bottom += 1
    desk.x.click(window.x + column, top + bottom - 12)


with desk.Program() as p:
    p.wait_launcher()
    window = open_from_launcher(p, address, "要密码")
    c.check(page_undimmed(window), "the page shows undimmed")
    toolbar_height = window.h - p.eval(address, "window.innerHeight")
    p.eval(address, "setInterval(ask, 200); true")
    c.wait(lambda: len(asked) >= 30, "the page asks for locked pieces again and again")
    c.check(desk.stays(lambda: page_undimmed(window), 2), "and no sign-in dialog comes up by itself")
    c.equal(p.eval(address, "fetch('/locked/probe').then(r => r.status)"), 401,
            "a request refused a dialog goes on without credentials: the page gets the server's 401")

    p.eval(address, "for (const id of Array(99999).keys()) clearInterval(id); true")
    click_in_content(p, address, window, "#fetch")
    c.wait(lambda: not page_undimmed(window), "a click in the page that asks shows the sign-in dialog")
    cancel(window, toolbar_height)
    c.wait(lambda: page_undimmed(window), "the user cancels it")
    c.check(desk.stays(lambda: page_undimmed(window), 2), "and no other dialog follows")

    p.invoke(desk.LAUNCHER, "close_all_browser_windows", {})
    launcher = desk.x.windows("^Wispane$", visible_only=True)[0]
    type_address(p, desk.LAUNCHER, launcher, "#address-input", base + "slow-locked?1")
    # Named after no page yet while the dialog is up.
    window = desk.wait_until(lambda: [w for w in desk.x.windows("^(Wispane|锁住)$", visible_only=True)
                                      if w.id != launcher.id], 40, "the new window")[0]
    c.wait(lambda: dialog_rows(window, toolbar_height), "an address the user types whose server asks 12 s later "
           "shows the dialog", SLOW + 60)
    seen = len(asked)
    cancel(window, toolbar_height)
    c.wait(lambda: len(asked) > seen + 3, "once cancelled, the page sends itself from one locked address to the "
           "next, each showing its 401 page")
    c.check(desk.stays(lambda: page_undimmed(window), 2), "and no dialog comes back")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
