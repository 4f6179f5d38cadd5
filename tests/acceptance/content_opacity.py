#!/usr/bin/env python3
"""The toolbar's opacity slider, moved with the user's keys, lets the window's
own background show through the page while it is below 100 % and gives the
page back untouched at 100 %; the page keeps drawing its changes at either.
The fixture page paints its upper half and leaves the lower half bare, which
shows white, as in a browser, at any opacity."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
GREEN, BLUE, RED, WHITE = (0, 160, 80), (0, 0, 255), (200, 0, 0), (255, 255, 255)


def near(rgb, want, slack=6):
    return all(abs(a - b) <= slack for a, b in zip(rgb, want))


def blend(page, below, opacity):
    return tuple(round(p * opacity + b * (1 - opacity)) for p, b in zip(page, below))


with desk.Program() as p:
    p.wait_launcher()
    page = srv.url("half_bare.html")
    _, win = p.open_window(page, "半边页")
    toolbar = p.toolbar(1)
    painted = (win.x + 300, win.y + 54 + 100)    # in the page's painted half
    bare = (win.x + 300, win.y + win.h - 80)     # in the half it leaves bare
    desk.wait_until(lambda: near(desk.x.pixel(*painted), GREEN), what="the page on screen")
    below = desk.x.pixel(*bare)
    c.check(near(below, WHITE, 2), f"where the page paints nothing it shows white, as in a browser ({below})")

    def paint(colour):
        p.eval(page, "document.querySelector('#box').style.background = 'rgb(%d,%d,%d)'" % colour)

    def set_opacity(keys, shown):
        slider = p.element_centre(toolbar, "#opacity-input")
        desk.x.click(win.x + slider[0], win.y + slider[1])
        desk.wait_until(lambda: p.eval(toolbar, "document.activeElement && document.activeElement.id")
                        == "opacity-input", what="the slider to take the focus")
        for k in keys:
            desk.x.key(k)
        desk.wait_until(lambda: p.eval(toolbar, "document.querySelector('#opacity-output').textContent") == shown,
                        what=f"the slider to show {shown}")

    set_opacity(["Home"] + ["Right"] * 8, "50%")
    c.wait(lambda: near(desk.x.pixel(*painted), blend(GREEN, below, 0.5)),
           "at 50 % the page is half its colour, half the window's", 30)
    c.check(near(desk.x.pixel(*bare), below), "where it paints nothing the window's background is unchanged")
    paint(BLUE)
    c.wait(lambda: near(desk.x.pixel(*painted), blend(BLUE, below, 0.5)),
           "a change the page makes at 50 % is drawn half transparent", 30)

    set_opacity(["End"], "100%")
    c.wait(lambda: near(desk.x.pixel(*painted), BLUE, 2), "back at 100 % the page shows its own colour", 30)
    c.check(near(desk.x.pixel(*bare), below, 2), "and the window's background where it paints nothing")
    paint(RED)
    c.wait(lambda: near(desk.x.pixel(*painted), RED, 2), "a change the page makes after that is drawn", 30)
    c.equal(p.eval(toolbar, "document.querySelector('#opacity-output').textContent"), "100%",
            "the slider still shows 100 %")

sys.exit(c.done())
