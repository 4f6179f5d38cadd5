#!/usr/bin/env python3
"""The tray menu as the panel reads it over the session bus: its items in
order, and each item clicked doing what it says: a new window on the start
page, all windows hidden and shown again, the settings window shown, and quit
ending the program with status 0 while the windows' records stay for the next
start."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
SETTINGS_TITLE = "设置 — Wispane"


def records():
    return (p.window_state() or {}).get("windows", [])


def shown(title):
    return bool(desk.x.windows("^" + title + "$", visible_only=True))


with desk.Program() as p:
    p.wait_launcher()
    items = desk.wait_until(desk.tray.items, what="the tray menu on the bus")
    c.equal(items, ["新建悬浮窗口", "显示全部窗口", "隐藏全部窗口", "---", "设置", "---", "退出"], "the tray menu")

    desk.tray.activate("设置")
    c.wait(lambda: shown(SETTINGS_TITLE), "设置 shows the settings window")

    before = {w.id for w in desk.x.windows(".", visible_only=True)}
    desk.tray.activate("新建悬浮窗口")
    start = c.wait(lambda: [w for w in desk.x.windows(".", visible_only=True) if w.id not in before],
                   "新建悬浮窗口 shows a new window")
    made = c.wait(lambda: records(), "新建悬浮窗口 opens a window and records it")
    if made:
        c.check(made[0]["id"] == 1 and made[0]["url"].startswith("https://"),
                f"the new window shows the start page ({made[0]['url']})")
    c.wait(lambda: p.targets() and any("view=browser&browserId=1" in t["url"] for t in p.targets()),
           "the new window has its toolbar")

    _, page = p.open_window(srv.url("named.html?tray"), "页面 tray")
    desk.tray.activate("隐藏全部窗口")
    browsers = [page] + (start or [])[:1]
    c.wait(lambda: not any(desk.x.window(w.id).visible for w in browsers), "隐藏全部窗口 hides both windows")
    c.equal([r["id"] for r in records()], [1, 2], "hidden windows keep their records")
    c.check(shown("Wispane") and shown(SETTINGS_TITLE), "the launcher and the settings window stay")
    desk.tray.activate("显示全部窗口")
    c.wait(lambda: all(desk.x.window(w.id).visible for w in browsers), "显示全部窗口 shows them again")

    desk.tray.activate("退出")
    try:
        status = p.wait_exit(30)
    except desk.Timeout:
        status = None
    c.equal(status, 0, "退出 ends the program with status 0")
    c.equal([r["id"] for r in records()], [1, 2], "the windows' records stay for the next start")
    c.check("TRAY_" not in p.stderr_text(), "no tray error line")

sys.exit(c.done())
