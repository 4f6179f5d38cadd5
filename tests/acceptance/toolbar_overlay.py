#!/usr/bin/env python3
"""The toolbar reaching down over the page hides only what it draws: with the
more menu open, or while the pointer rests on the pin button, the page keeps
showing under the strip beside the menu and the bubble, in the light and the
dark theme, and still does once the toolbar has folded back."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
PAGE = (0, 160, 80)  # the fixture page's one colour


def near(rgb, want, slack=12):
    return all(abs(a - b) <= slack for a, b in zip(rgb, want))


def expanded(p, browser_id):
    return p.eval(p.toolbar(browser_id), "innerHeight") == 420


def page_shows(win, points):
    return all(near(desk.x.pixel(win.x + px, win.y + py), PAGE) for px, py in points)


# Under the strip, left of the menu (which hangs 8 px from the right edge and
# is at most 320 px wide) and clear of the bubble 48 px from the top: right
# below the strip, where a redraw once left a band of the window's background,
# and lower down, to the toolbar view's bottom edge at 420 px.
BESIDE_MENU = [(100, 70), (300, 60), (100, 250), (520, 400)]

with desk.Program() as p:
    p.wait_launcher()
    for browser_id, theme in ((1, "light"), (2, "dark")):
        p.invoke(desk.LAUNCHER, "set_theme_preference", {"preference": theme})
        _, win = p.open_window(srv.url(f"solid.html?{theme}"), "纯色页")
        toolbar = p.toolbar(browser_id)
        desk.wait_until(lambda: p.eval(toolbar, "document.documentElement.dataset.theme") == theme,
                        what=f"the {theme} toolbar")
        desk.wait_until(lambda: page_shows(win, [(460, 300)]), what="the page on screen")

        more = p.element_centre(toolbar, "#more-button")
        desk.x.click(win.x + more[0], win.y + more[1])
        desk.wait_until(lambda: p.eval(toolbar, "document.querySelector('#more-menu').dataset.open") == "true"
                        and expanded(p, browser_id), what="the menu to open")
        menu = p.eval(toolbar, "(() => { const r = document.querySelector('#more-menu').getBoundingClientRect();"
                               " return [r.left, r.top, r.right, r.bottom]; })()")
        inside = ((menu[0] + menu[2]) / 2, (menu[1] + menu[3]) / 2)
        c.wait(lambda: page_shows(win, BESIDE_MENU), f"{theme}: the page shows beside the open menu", 30)
        # The menu's first frame can come after the page beside it shows on a
        # busy machine: wait for it rather than read one frame.
        c.wait(lambda: not near(desk.x.pixel(win.x + inside[0], win.y + inside[1]), PAGE, 40),
               f"{theme}: the menu itself is drawn over the page", 10)
        c.check(not near(desk.x.pixel(win.x + 460, win.y + 27), PAGE, 40), f"{theme}: so is the strip")

        # Escape folds the menu; the pointer resting on the pin keeps the
        # toolbar reaching down for its bubble.
        desk.x.key("Escape")
        desk.wait_until(lambda: p.eval(toolbar, "document.querySelector('#more-menu').dataset.open") == "false",
                        what="the menu to close")
        pin = p.element_centre(toolbar, "#always-on-top-button")
        desk.x.move(win.x + pin[0], win.y + pin[1])
        desk.wait_until(lambda: expanded(p, browser_id), what="the toolbar to reach down for the pin's bubble")
        c.wait(lambda: page_shows(win, [(100, 70), (100, 250), (860, 300)]),
               f"{theme}: the page shows under the toolbar while the pin is hovered", 30)

        # Away from the toolbar, it folds back to its strip over the page.
        desk.x.move(win.x + 460, win.y + 400)
        desk.wait_until(lambda: not expanded(p, browser_id), what="the toolbar to fold back")
        c.wait(lambda: page_shows(win, [(100, 60), (860, 60), (460, 300)]),
               f"{theme}: the page shows right under the folded strip", 30)
        c.check(not near(desk.x.pixel(win.x + 460, win.y + 27), PAGE, 40), f"{theme}: the strip is drawn")
        desk.x.close(win.id)
        desk.wait_until(lambda: not desk.x.windows("^纯色页$"), what="the window to close")

sys.exit(c.done())
