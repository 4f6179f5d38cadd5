#!/usr/bin/env python3
"""An address typed into the launcher's field and sent with Enter opens a
browser window: shown above the launcher, centred, 920 x 620, pinned; its title
follows the page's title; the visit is in the history and the window's record
in window-state.json."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import addressing  # noqa: E402
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("titled.html")

with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher window")[0]

    # Click into the field as a user does, type the address and press Enter.
    addressing.click_field(p, desk.LAUNCHER, launcher, "#address-input")
    desk.x.type(address)
    desk.x.key("Return")

    window = desk.wait_until(lambda: desk.x.windows("^第一页$", visible_only=True), 40,
                             "a browser window titled after the page")[0]
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, "document.querySelector('#form-message').textContent")
                    .startswith("已创建"), what="the launcher's report")
    c.equal(p.eval(desk.LAUNCHER, "document.querySelector('#form-message').textContent"), "已创建浏览窗口 #1。",
            "the launcher reports the new window")

    c.equal((window.w, window.h), (920, 620), "the window's inner size")
    sw, sh = desk.x.screen_size()
    c.check(abs(window.x + window.w / 2 - sw / 2) <= 2 and abs(window.y + window.h / 2 - sh / 2) <= 2,
            f"the window is centred on the screen ({window})")
    stack = desk.x.stacking()
    c.check(window.id in stack and launcher.id in stack and stack.index(window.id) > stack.index(launcher.id),
            "the new window is stacked above the launcher")
    c.check("_NET_WM_STATE_ABOVE" in desk.x.wm_state(window.id), "the new window is kept above others")
    c.check(p.wait_target("index.html?view=browser&browserId=1") is not None, "the window has its toolbar page")

    # A title set by the page names the window and the visit.
    p.eval(address, "document.title = '第二页'")
    c.wait(lambda: desk.x.title(window.id) == "第二页", "the window's title follows a title set by the page")
    history = desk.wait_until(lambda: (p.app_data() or {}).get("history") and
                              p.app_data()["history"][0]["title"] == "第二页" and p.app_data()["history"],
                              what="the history entry to carry the page's new title")
    entry = history[0]
    c.equal((entry["url"], entry["title"], entry["id"][:2]), (address, "第二页", "h-"),
            "the newest history entry is the visit, titled after the page")
    c.equal(len(history), 1, "one visit makes one history entry")

    records = desk.wait_until(lambda: (p.window_state() or {}).get("windows"), what="a window-state record")
    c.equal(len(records), 1, "one window, one record")
    r = records[0]
    c.equal({k: r.get(k) for k in ("id", "url", "width", "height", "opacity", "zoom", "alwaysOnTop", "hideMode")},
            {"id": 1, "url": address, "width": 920, "height": 620, "opacity": 1.0, "zoom": 1.0,
             "alwaysOnTop": True, "hideMode": "none"}, "the window's record")
    # Read once the window manager has placed the window, not when it was asked for.
    c.equal((r.get("x"), r.get("y")), (window.x, window.y), "the record holds the window's place")

    c.check("Failed" not in p.stderr_text(), "the program reported no failure")

sys.exit(c.done())
