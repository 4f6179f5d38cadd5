#!/usr/bin/env python3
"""The resize borders as a user meets them: along the west, east and south
edges they show the page below them (and, over the strip, the toolbar), not a
frame of their own; and every press on a border starts a resize, so three
drags from the south border's right end in a row resize the window three
times."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
PAGE = (0, 160, 80)  # the fixture page's one colour
SOUTH = "browserId=1&direction=south"


def near(rgb, want, slack=12):
    return all(abs(a - b) <= slack for a, b in zip(rgb, want))


with desk.Program() as p:
    p.wait_launcher()
    _, win = p.open_window(srv.url("solid.html"), "纯色页")
    desk.wait_until(lambda: near(desk.x.pixel(win.x + 460, win.y + 300), PAGE), what="the page on screen")

    # In each border, half way along it and at its thickness' middle, and
    # where the side borders lie over the toolbar's strip.
    shown = {name: desk.x.pixel(win.x + x, win.y + y)
             for name, (x, y) in {"west": (2, 300), "east": (917, 300), "south": (460, 617),
                                  "south-west end": (3, 617), "south-east end": (916, 617)}.items()}
    c.equal({name: near(rgb, PAGE) for name, rgb in shown.items()}, {name: True for name in shown},
            f"the borders show the page below them ({shown})")
    strip = {"west": (desk.x.pixel(win.x + 2, win.y + 30), desk.x.pixel(win.x + 9, win.y + 30)),
             "east": (desk.x.pixel(win.x + 917, win.y + 30), desk.x.pixel(win.x + 910, win.y + 30))}
    c.equal({side: near(a, b, 6) for side, (a, b) in strip.items()}, {"west": True, "east": True},
            f"over the strip they show the strip ({strip})")

    # Every press on the border reaches its page, which starts the resize.
    p.eval(SOUTH, "window.__presses = 0; addEventListener('pointerdown', () => { window.__presses += 1; }, true); 0")
    sizes = [desk.x.geometry(win.id)]
    for n in (1, 2, 3):
        x, y, w, h = sizes[-1]
        start = (x + w - 4, y + h - 3)  # in the south border's corner zone: a south-east resize
        desk.x.move(*start)
        desk._run("xdotool", "mousedown", "1", check=True)
        desk.wait_until(lambda: p.eval(SOUTH, "window.__presses") == n, what=f"press {n} to reach the border")
        for step in range(1, 11):
            desk._run("xdotool", "mousemove", "--sync", str(start[0] + 4 * step), str(start[1] + 3 * step),
                      check=True)
            time.sleep(0.03)
        desk._run("xdotool", "mouseup", "1", check=True)
        try:
            sizes.append(desk.settled_geometry(win.id, sizes[-1]))
        except desk.Timeout:
            sizes.append(desk.x.geometry(win.id))
        _, _, w2, h2 = sizes[-1]
        c.check(w2 > w + 20 and h2 > h + 15, f"drag {n} resizes the window ({w}x{h} -> {w2}x{h2})")

sys.exit(c.done())
