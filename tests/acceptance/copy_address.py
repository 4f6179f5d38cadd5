#!/usr/bin/env python3
"""The toolbar's "复制网址": clicked with the pointer in the more menu, it puts
the page's address on the X clipboard, where another program pastes it from.
The toolbar's controls show one tooltip each, with its current text. A remote
page cannot write the clipboard by script."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

TOOLBAR = "index.html?view=browser&browserId=1"

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("plain.html")


def centre(p, where, selector):
    return [round(v) for v in p.element_centre(where, selector)]


def tooltip_windows():
    """The engine's own tooltips on the screen: mapped X windows of the tooltip type."""
    out = desk._run("xwininfo", "-root", "-children").stdout
    ids = [int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)]
    shown = []
    for w in ids:
        if "TOOLTIP" in desk.x.prop(w, "_NET_WM_WINDOW_TYPE"):
            win = desk.x.window(w)
            if win is not None and win.visible:
                shown.append(w)
    return shown


with desk.Program() as p:
    p.wait_launcher()
    p.invoke(desk.LAUNCHER, "open_browser", {"url": address})
    window = desk.wait_until(lambda: desk.x.windows("^普通网页$", visible_only=True), 40, "the browser window")[0]
    desk.wait_until(lambda: p.eval(TOOLBAR, "!!document.documentElement.dataset.theme && "
                                   "document.querySelector('#toolbar-address').value !== ''"),
                    what="the toolbar to show the page")

    # The pointer rests on the eye: the page's bubble is the only tooltip, and
    # it takes the new text when the eye is clicked under the resting pointer.
    ex, ey = centre(p, TOOLBAR, "#hide-mode-button")
    desk.x.move(window.x + ex, window.y + ey)
    c.check(desk.stays(lambda: not tooltip_windows(), 2.0), "no second, native tooltip over the eye")
    desk.x.click(window.x + ex, window.y + ey)
    desk.wait_until(lambda: p.eval(TOOLBAR, "document.querySelector('#hide-mode-button').dataset.active") == "true",
                    what="the eye to turn on")
    c.check(desk.stays(lambda: not tooltip_windows(), 2.0), "still none after the eye changed its text")
    c.equal(p.eval(TOOLBAR, "(() => { const b = document.querySelector('#hide-mode-button');"
                            " return [b.dataset.tooltip, b.getAttribute('title')]; })()"),
            ["自动隐藏已开启：鼠标离开立即隐藏；点击关闭（快捷键或托盘/菜单栏恢复）", None],
            "the eye's one tooltip has the text of its new state")
    desk.x.click(window.x + ex, window.y + ey)
    desk.wait_until(lambda: p.eval(TOOLBAR, "document.querySelector('#hide-mode-button').dataset.active") == "false",
                    what="the eye to turn off again")

    # Something else on the clipboard first, so that a copy that does nothing shows.
    desk._run("sh", "-c", "printf before | xclip -selection clipboard -i >/dev/null 2>&1")
    desk.wait_until(lambda: desk.x.clipboard() == "before", what="the clipboard to hold the first text")

    mx, my = centre(p, TOOLBAR, "#more-button")
    desk.x.click(window.x + mx, window.y + my)
    desk.wait_until(lambda: p.eval(TOOLBAR, "document.querySelector('#more-menu').dataset.open") == "true",
                    what="the more menu to open")
    # The toolbar's web view grows to show the menu before its rows take clicks.
    desk.wait_until(lambda: p.eval(TOOLBAR, "window.innerHeight") >= 300, what="the toolbar to expand")
    rx, ry = centre(p, TOOLBAR, "#copy-url-button")
    desk.x.click(window.x + rx, window.y + ry)
    desk.wait_until(lambda: "复制" in p.eval(TOOLBAR, "document.querySelector('#toolbar-status').textContent"),
                    what="the copy to report")
    c.equal(p.eval(TOOLBAR, "document.querySelector('#toolbar-status').textContent"), "网址已复制",
            "the toolbar reports the copy")
    c.equal(desk.x.clipboard(), address, "xclip pastes the page's address")

    # A remote page's own copy command, outside any click, is refused.
    copied = p.eval(address, "(() => { const t = document.createElement('textarea'); t.value = 'from the page';"
                             " document.body.append(t); t.select(); return document.execCommand('copy'); })()")
    c.equal(copied, False, "the remote page's copy command is refused")
    c.equal(desk.x.clipboard(), address, "the clipboard still holds the address")
    c.check("Failed" not in p.stderr_text(), "the program reported no failure")

sys.exit(c.done())
