#!/usr/bin/env python3
"""At most five browser windows: with five open, an address sent from the
launcher's field is refused with the limit's text and the tray's new window
writes its error line, no sixth window appears and nothing is recorded; the
refused ids are not used again, so after one window is closed the next one
gets the id after them."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

LIMIT_TEXT = "最多只能同时打开 5 个浏览窗口"
MESSAGE = "document.querySelector('#form-message').textContent"

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))


def record_ids():
    return [r["id"] for r in (p.window_state() or {}).get("windows", [])]


def submit_from_launcher(address):
    """Types the address into the launcher's field and presses Enter. The
    browser windows lie over the launcher, so the field gets the focus with
    the launcher window activated, as a click on its taskbar entry does."""
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher")[0]
    desk.x.activate(launcher.id)
    p.eval(desk.LAUNCHER, "(() => { const f = document.querySelector('#address-input'); f.value = ''; f.focus(); })()")
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, "document.activeElement.id") == "address-input"
                    and desk.x.active() == launcher.id, what="the launcher's field to have the keyboard")
    desk.x.type(address)
    desk.x.key("Return")


with desk.Program() as p:
    p.wait_launcher()
    for n in range(1, 6):
        reply, _ = p.open_window(srv.url(f"named.html?{n}"), f"页面 {n}")
        c.equal(reply["browserId"], n, f"window {n} opens")
    c.wait(lambda: record_ids() == [1, 2, 3, 4, 5], "five windows, five records")

    submit_from_launcher(srv.url("named.html?6"))
    c.wait(lambda: p.eval(desk.LAUNCHER, MESSAGE) == "打开失败：" + LIMIT_TEXT,
           "the launcher shows the limit's text")
    c.check(p.eval(desk.LAUNCHER, "document.querySelector('#open-submit').disabled") is False,
            "the open button is usable again")

    desk.tray.activate("新建悬浮窗口")
    c.wait(lambda: "TRAY_NEW_WINDOW_ERROR " + LIMIT_TEXT in p.stderr_text(),
           "the tray's new window writes the limit's error line")
    c.check(desk.stays(lambda: not desk.x.windows("^页面 6$") and len(desk.x.windows("^页面 [0-9]$")) == 5, 1.0)
            and record_ids() == [1, 2, 3, 4, 5], "no sixth window and no sixth record")

    # Close the topmost window with its close button; the next window takes
    # the id after the two refused ones.
    top = desk.wait_until(lambda: desk.x.windows("^页面 5$", visible_only=True), what="window 5")[0]
    bx, by = p.element_centre(p.toolbar(5), "#close-window-button")
    desk.x.click(top.x + bx, top.y + by)
    c.wait(lambda: record_ids() == [1, 2, 3, 4] and not desk.x.windows("^页面 5$"), "window 5 closes")
    submit_from_launcher(srv.url("named.html?again"))
    c.wait(lambda: p.eval(desk.LAUNCHER, MESSAGE) == "已创建浏览窗口 #8。",
           "a window opens again, as #8")
    c.wait(lambda: desk.x.windows("^页面 again$", visible_only=True) and record_ids() == [1, 2, 3, 4, 8],
           "and shows, recorded under id 8")

sys.exit(c.done())
