#!/usr/bin/env python3
"""The settings window as a user works it: the shortcut recorder takes
Super+B pressed on the keyboard, 保存快捷键 registers it and the key then hides
and brings back a browser window. Every answer of the page (the recorder's
prompts, the saved shortcut, the update check) is in sight in the 560 x 520
window, beside the control that asked."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))

# The status line's text, and whether all of it lies inside the window's
# scrolled content as it shows now.
LINE = """(() => {
  const line = document.querySelector('#form-message');
  const view = document.querySelector('.settings-content').getBoundingClientRect();
  const r = line.getBoundingClientRect();
  const shown = r.height > 0 && r.top >= view.top && r.bottom <= view.bottom && r.bottom <= window.innerHeight;
  return [line.textContent, shown];
})()"""


def centre(p, where, selector):
    return p.eval(where, "(() => { const e = document.querySelector(%r); e.scrollIntoView({ block: 'nearest' });"
                         " const r = e.getBoundingClientRect();"
                         " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()" % selector)


def line_shows(p, text):
    desk.wait_until(lambda: p.eval(desk.SETTINGS, LINE)[0] == text, what=f"the status line to say {text!r}")
    c.check(p.eval(desk.SETTINGS, LINE)[1], f"{text!r} is in sight")


with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher window")[0]
    sx, sy = p.element_centre(desk.LAUNCHER, "#header-settings-button")
    desk.x.click(launcher.x + sx, launcher.y + sy)
    settings = desk.wait_until(lambda: desk.x.windows("^设置 — Wispane$", visible_only=True), what="the settings window")[0]
    c.equal((settings.w, settings.h), (560, 520), "the settings window's size")
    desk.wait_until(lambda: p.eval(desk.SETTINGS, "document.querySelector('#shortcut-input').value") == "Ctrl+Alt+B",
                    what="the settings to load")

    fx, fy = centre(p, desk.SETTINGS, "#shortcut-input")
    desk.x.click(settings.x + fx, settings.y + fy)
    line_shows(p, "请直接按下新的快捷键组合，按 Esc 取消")
    desk.x.key("super+b")
    line_shows(p, "已录入 Command+B，点击“保存快捷键”生效")
    c.equal(p.eval(desk.SETTINGS, "document.querySelector('#shortcut-input').value"), "Command+B",
            "the field shows the recorded shortcut")

    bx, by = centre(p, desk.SETTINGS, "#save-shortcut-button")
    desk.x.click(settings.x + bx, settings.y + by)
    line_shows(p, "全局快捷键已保存")
    c.equal((p.app_data() or {}).get("settings", {}).get("shortcut"), "Command+B", "app-data.json holds the shortcut")
    info = p.invoke(desk.LAUNCHER, "get_runtime_info", {})
    c.equal((info["shortcut"], info["shortcutReady"]), ("Command+B", True), "the shortcut is registered")

    ux, uy = centre(p, desk.SETTINGS, "#check-updates-button")
    desk.x.click(settings.x + ux, settings.y + uy)
    desk.wait_until(lambda: "当前" in p.eval(desk.SETTINGS, LINE)[0], what="the update check's answer")
    c.check(p.eval(desk.SETTINGS, LINE)[1], f"the update answer {p.eval(desk.SETTINGS, LINE)[0]!r} is in sight")

    # The recorded key works on the keyboard: Super+B hides the window and brings it back.
    p.invoke(desk.LAUNCHER, "open_browser", {"url": srv.url("plain.html")})
    window = desk.wait_until(lambda: desk.x.windows("^普通网页$", visible_only=True), 40, "the browser window")[0]
    desk.x.key("super+b")
    desk.wait_until(lambda: not desk.x.window(window.id).visible, what="Super+B to hide the window")
    desk.x.key("super+b")
    desk.wait_until(lambda: desk.x.window(window.id).visible, what="Super+B to bring it back")
    c.check(True, "Super+B hides the browser window and brings it back")
    c.check("GLOBAL_SHORTCUT" not in p.stderr_text(), "no shortcut error line")

sys.exit(c.done())
