#!/usr/bin/env python3
"""A browser window as its user sees it: a 920 x 620 window without a frame,
pinned, the toolbar across the top and the page below it (what each web view
sees of itself and what the screen shows), laid out again when the window
manager resizes it (the new size reaching window-state.json), and closed with
the toolbar's close button: window, web views and record gone."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("named.html?layout")
GREEN = (0x20, 0xC0, 0x60)  # the fixture page's background

VIEWPORT = "[innerWidth, innerHeight]"


def viewports():
    return {
        "toolbar": p.eval(p.toolbar(1), VIEWPORT),
        "content": p.eval(address, VIEWPORT),
        **{d: p.eval(f"browserId=1&direction={d}", VIEWPORT) for d in ("west", "east", "south")},
    }


def near(rgb, want, slack=40):
    return all(abs(a - b) <= slack for a, b in zip(rgb, want))


with desk.Program() as p:
    p.wait_launcher()
    reply, win = p.open_window(address, "页面 layout")
    c.equal((reply["browserId"], reply["windowLabel"], reply["contentLabel"], reply["url"]),
            (1, "browser-window-1", "browser-content-1", address), "open_browser's reply")
    c.equal((win.w, win.h), (920, 620), "inner size")
    c.check("_NET_WM_STATE_ABOVE" in desk.x.wm_state(win.id), "pinned above other windows")
    c.equal(desk.x.prop(win.id, "_NET_FRAME_EXTENTS").replace(" ", ""), "0,0,0,0", "no frame around the window")

    c.equal(viewports(), {"toolbar": [920, 54], "content": [920, 566], "west": [6, 608], "east": [6, 608],
                          "south": [920, 6]}, "each web view's own size")
    # The page fills the window from just under the toolbar to the bottom
    # border; the toolbar's strip is not the page.
    desk.wait_until(lambda: near(desk.x.pixel(win.x + 460, win.y + 300), GREEN), what="the page on screen")
    c.check(near(desk.x.pixel(win.x + 460, win.y + 56), GREEN) and near(desk.x.pixel(win.x + 460, win.y + 610), GREEN),
            "the page shows from under the toolbar down to the bottom border")
    c.check(not near(desk.x.pixel(win.x + 460, win.y + 27), GREEN, 20), "the toolbar strip is not the page")

    # Each border where the window's edge is: the borders draw nothing, so a
    # press of the middle button (which starts nothing) shows where each one
    # is: just beside its strip it does not reach the border's page, inside
    # the strip it does.
    for d in ("west", "east", "south"):
        p.eval(f"browserId=1&direction={d}",
               "window.__presses = 0; addEventListener('pointerdown', () => { window.__presses += 1; }, true); 0")
    strips = {  # (border, inside the strip, just beside it)
        "west": ("west", (2, 300), (9, 300)), "east": ("east", (917, 300), (910, 300)),
        "south": ("south", (460, 617), (460, 610)), "west top end": ("west", (2, 9), (2, 2)),
    }
    placed = {}
    for name, (d, inside, beside) in strips.items():
        where = f"browserId=1&direction={d}"
        before = p.eval(where, "window.__presses")
        desk.x.click(win.x + beside[0], win.y + beside[1], button=2)
        desk.x.click(win.x + inside[0], win.y + inside[1], button=2)
        try:
            count = desk.wait_until(lambda: p.eval(where, "window.__presses") > before and
                                    p.eval(where, "window.__presses"), 10, f"the press inside the {name} border")
        except desk.Timeout:
            count = before
        placed[name] = (count > before, count > before + 1)
    c.equal(placed, {name: (True, False) for name in strips}, "the borders lie along the west, east and south edges")

    # The window manager resizes the window, as a user's resize does.
    desk._run("xdotool", "windowsize", str(win.id), "700", "500")
    desk.wait_until(lambda: p.eval(address, VIEWPORT) == [700, 446], what="the page to be laid out for 700 x 500")
    c.equal(viewports(), {"toolbar": [700, 54], "content": [700, 446], "west": [6, 488], "east": [6, 488],
                          "south": [700, 6]}, "each web view's size after the resize")
    record = desk.wait_until(lambda: [r for r in (p.window_state() or {}).get("windows", [])
                                      if (r["width"], r["height"]) == (700, 500)],
                             what="the new size in window-state.json")[0]
    c.equal(record["id"], 1, "the new size reaches window-state.json")

    # The toolbar's close button, pressed with the pointer.
    win = desk.x.window(win.id)
    bx, by = p.element_centre(p.toolbar(1), "#close-window-button")
    desk.x.click(win.x + bx, win.y + by)
    c.wait(lambda: not desk.x.windows("^页面 layout$"), "the close button closes the window")
    c.wait(lambda: not [t for t in p.targets() if "browserId=1" in t["url"] or t["url"] == address],
           "its five web views are gone")
    c.wait(lambda: p.window_state()["windows"] == [], "its record left window-state.json")
    c.check(p.running(), "the program runs on")

sys.exit(c.done())
