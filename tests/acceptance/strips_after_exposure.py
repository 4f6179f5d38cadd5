#!/usr/bin/env python3
"""A toolbar strip is drawn whole again as soon as the screen shows it anew:
uncovered by another window that was made smaller and moved away, and after
its own window was shrunk by its corner to its smallest size, in the light and
the dark theme. It then looks as it does after a hide and show, when every bit
of it is drawn afresh."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
STRIP = 54
SMALLEST = (480, 320)


class Strip:
    def __init__(self, win):
        self.w = win.w
        self.pixels = desk.x.region(win.x, win.y, win.w, STRIP)

    def differing_share(self, other):
        """The share of pixels whose colour differs noticeably."""
        a, b = self.pixels, other.pixels
        if len(a) != len(b):
            return 1.0
        differ = sum(1 for i in range(0, len(a), 3)
                     if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > 24)
        return differ / (len(a) // 3)

    def __repr__(self):
        return f"Strip({self.w} wide)"


def settled_strip(win_id):
    """The strip once two readings in a row agree (the page draws no more)."""
    last = []

    def same():
        now = Strip(desk.x.window(win_id))
        agree = bool(last) and now.differing_share(last[-1]) == 0
        last[:] = [now]
        return now if agree else None
    return desk.wait_until(same, 90, "the strip to settle", step=0.3)


def in_steps(command, win_id, start, end, steps=10):
    for i in range(1, steps + 1):
        desk._run("xdotool", command, str(win_id), *(str(round(s + (e - s) * i / steps)) for s, e in zip(start, end)),
                  check=True)


def drawn_afresh(p, browser_id, win_id):
    """The strip after the launcher hid the window and showed it again."""
    p.invoke(desk.LAUNCHER, "hide_browser_window", {"browserId": browser_id})
    desk.wait_until(lambda: not desk.x.window(win_id).visible, what="the window to hide")
    p.invoke(desk.LAUNCHER, "show_browser_window", {"browserId": browser_id})
    desk.wait_until(lambda: desk.x.window(win_id).visible, what="the window to show")
    desk.x.move(5, 5)
    return settled_strip(win_id)


def compare(p, browser_id, win_id, what):
    seen = settled_strip(win_id)
    fresh = drawn_afresh(p, browser_id, win_id)
    share = seen.differing_share(fresh)
    c.check(share < 0.01, f"{what}: the strip looks as after a hide and show ({share:.1%} of it differs)")


with desk.Program() as p:
    p.wait_launcher()
    for first, theme in ((1, "light"), (3, "dark")):
        p.invoke(desk.LAUNCHER, "set_theme_preference", {"preference": theme})
        _, lower = p.open_window(srv.url(f"named.html?{theme}-lower"), f"页面 {theme}-lower")
        _, upper = p.open_window(srv.url(f"named.html?{theme}-upper"), f"页面 {theme}-upper")
        desk.wait_until(lambda: p.eval(p.toolbar(first), "document.documentElement.dataset.theme") == theme,
                        what=f"the {theme} toolbar")
        lower = desk.x.window(lower.id)

        # The upper window lies across the lower half of the lower one's strip,
        # from a third of its width on; then it shrinks by its corner and moves
        # off, uncovering the strip a band at a time.
        desk._run("xdotool", "windowmove", str(upper.id), str(lower.x + 300), str(lower.y + 20), check=True)
        desk.wait_until(lambda: desk.x.window(upper.id).x == lower.x + 300, what="the upper window over the strip")
        desk.x.move(5, 5)
        size = (desk.x.window(upper.id).w, desk.x.window(upper.id).h)
        in_steps("windowsize", upper.id, size, SMALLEST)
        in_steps("windowmove", upper.id, (lower.x + 300, lower.y + 20), (lower.x + 900, lower.y + 470), 15)
        desk.wait_until(lambda: desk.x.window(upper.id).x == lower.x + 900, what="the upper window moved off")
        compare(p, first, lower.id, f"{theme}, uncovered")

        # The lower window shrunk to its smallest size by a drag from the
        # corner of its south border.
        x, y, w, h = desk.x.geometry(lower.id)
        desk.x.drag((x + w - 4, y + h - 3), (x + 200, y + 150), steps=15, hold=0.4)
        desk.wait_until(lambda: (desk.x.window(lower.id).w, desk.x.window(lower.id).h) == SMALLEST,
                        what="the window at its smallest")
        compare(p, first, lower.id, f"{theme}, at the smallest size")

        for win in (lower, upper):
            desk.x.close(win.id)
        desk.wait_until(lambda: not desk.x.windows(f"^页面 {theme}-"), what="the windows to close")

sys.exit(c.done())
