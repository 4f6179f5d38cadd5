#!/usr/bin/env python3
"""Holding the global shortcut down toggles the browser window once: the
server's auto-repeat of the held keys is not a new press. A second hold brings
the window back, again once."""
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import addressing  # noqa: E402
import desk  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
c = desk.Checks()
srv = desk.PageServer(os.path.join(HERE, "pages"))
HOLD = 2.0


class MapWatch:
    """Counts the window's map-state changes as the window manager records
    them (WM_STATE set when shown, removed when hidden), through xprop -spy."""

    def __init__(self, window):
        self.process = subprocess.Popen(["xprop", "-spy", "-id", str(window), "WM_STATE"],
                                        stdout=subprocess.PIPE, text=True)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()
        # xprop prints the property once as it is now.
        desk.wait_until(lambda: self.lines, what="xprop to report the window's state")

    def _read(self):
        for line in self.process.stdout:
            if line.startswith("WM_STATE"):
                self.lines.append(line.strip())

    def changes(self):
        return len(self.lines) - 1

    def close(self):
        self.process.terminate()
        self.process.wait()


def hold(keys, seconds):
    desk.x.keydown(keys)
    time.sleep(seconds)  # the user holds the keys down; this is the input, not a wait for a result
    desk.x.keyup(keys)


with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher")[0]

    # The test means something only where held keys repeat: a letter held in
    # the launcher's address field comes out many times.
    addressing.click_field(p, desk.LAUNCHER, launcher, "#address-input")
    hold("a", 1.5)
    seen = []

    def settled():
        # On a loaded machine the page takes the letters in a while after the release.
        seen.append(p.eval(desk.LAUNCHER, "document.querySelector('#address-input').value"))
        return len(seen) > 1 and seen[-1] and seen[-1] == seen[-2]
    desk.wait_until(settled, what="the held letter's repeats to reach the field", step=0.5)
    typed = seen[-1]
    c.check(len(typed) >= 5 and set(typed) == {"a"}, f"the X server repeats a held key ({len(typed)} letters)")

    p.invoke(desk.LAUNCHER, "open_browser", {"url": srv.url("black.html?w=1")})
    window = desk.wait_until(lambda: desk.x.windows("^黑页1$", visible_only=True), 40, "the browser window")[0]
    watch = MapWatch(window.id)
    try:
        hold("ctrl+alt+b", HOLD)
        desk.wait_until(lambda: not desk.x.window(window.id).visible, what="the window to hide")
        c.check(desk.stays(lambda: not desk.x.window(window.id).visible, 1.0),
                "held for 2 s and released, the shortcut hid the window and it stays hidden")
        c.equal(watch.changes(), 1, "the window was hidden once, never shown in between")

        hold("ctrl+alt+b", HOLD)
        desk.wait_until(lambda: desk.x.window(window.id).visible, what="the window to come back")
        c.check(desk.stays(lambda: desk.x.window(window.id).visible, 1.0), "a second hold brings it back and it stays")
        c.equal(watch.changes(), 2, "the second hold showed it once")

        desk.x.key("ctrl+alt+b")
        desk.wait_until(lambda: not desk.x.window(window.id).visible, what="a short press to hide the window")
        c.check(True, "a short press after the holds still toggles")
    finally:
        watch.close()
    c.check("GLOBAL_SHORTCUT_ERROR" not in p.stderr_text(), "the shortcut reported no error")

sys.exit(c.done())
