#!/usr/bin/env python3
"""The page shell of the launcher and the settings window in the real program:
each window shows only its own content in the shell, the theme follows the
preference stored through the real command (a wrong value refused and nothing
stored), the header's theme toggle stores the opposite of what shows, and the
launcher's settings button brings the settings window back, also from
minimised."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

SETTINGS_TITLE = "设置 — Wispane"
# The body's background: the --bg token of each theme.
BACKGROUND = {"dark": "rgb(17, 22, 20)", "light": "rgb(238, 239, 235)"}

LAYOUT = """(() => {
  const shown = (selector) => getComputedStyle(document.querySelector(selector)).display !== "none";
  return {
    rootView: document.documentElement.dataset.view,
    bodyView: document.body.dataset.view,
    browserId: document.body.dataset.browserId ?? null,
    visibility: getComputedStyle(document.body).visibility,
    appShell: shown(".app-shell"),
    launcher: shown(".launcher-content"),
    settings: shown(".settings-content"),
    toolbar: shown("#browser-toolbar"),
    border: shown("#resize-surface"),
    contentFilled: !!document.querySelector(".launcher-content #open-form")
      && !!document.querySelector(".settings-content #settings-panel"),
    headerHeight: document.querySelector(".app-header").getBoundingClientRect().height,
  };
})()"""

THEME = """({
  theme: document.documentElement.dataset.theme,
  preference: document.documentElement.dataset.themePreference,
  background: getComputedStyle(document.body).backgroundColor,
})"""

c = desk.Checks()
VIEWS = (("launcher", desk.LAUNCHER), ("settings", desk.SETTINGS))


def reload(where):
    page = p.page(where)
    # The old document stays "complete" for a moment after the reload starts.
    page.evaluate("window.__beforeReload = true")
    page.send("Page.reload")
    desk.wait_until(lambda: p.eval(where, "window.__beforeReload !== true && document.readyState === 'complete' && "
                                          "!!document.documentElement.dataset.theme && "
                                          "typeof window.__wispaneInvoke === 'function'"),
                    what=f"{where} to load again")


def stored_preference():
    return p.invoke(desk.LAUNCHER, "get_app_settings", {})["themePreference"]


def click(window_title, where, selector):
    win = desk.wait_until(lambda: desk.x.windows("^" + window_title + "$", visible_only=True),
                          what=f"the window {window_title!r}")[0]
    x, y = p.element_centre(where, selector)
    desk.x.click(win.x + x, win.y + y)


with desk.Program() as p:
    p.wait_launcher()
    desk.wait_until(lambda: p.eval(desk.SETTINGS, "document.readyState === 'complete' && "
                                                  "!!document.documentElement.dataset.theme"),
                    what="the settings page to load")

    for view, where in VIEWS:
        layout = p.eval(where, LAYOUT)
        c.equal((layout["rootView"], layout["bodyView"], layout["browserId"], layout["visibility"]),
                (view, view, None, "visible"), f"{view}: routed to its view and shown")
        c.equal((layout["appShell"], layout["launcher"], layout["settings"], layout["toolbar"], layout["border"]),
                (True, view == "launcher", view == "settings", False, False),
                f"{view}: the shell with its own content only")
        c.check(layout["contentFilled"], f"{view}: both contents are in the page")
        c.check(layout["headerHeight"] in (62, 70), f"{view}: the header's height ({layout['headerHeight']})")
        theme = p.eval(where, THEME)
        c.check(theme["preference"] == stored_preference() and theme["background"] == BACKGROUND[theme["theme"]],
                f"{view}: shows the stored preference ({theme})")

    for wanted in ("dark", "light"):
        p.invoke(desk.SETTINGS, "set_theme_preference", {"preference": wanted})
        for view, where in VIEWS:
            reload(where)
            c.equal(p.eval(where, THEME), {"theme": wanted, "preference": wanted, "background": BACKGROUND[wanted]},
                    f"{view}: follows the stored preference {wanted} once loaded again")

    try:
        p.invoke(desk.SETTINGS, "set_theme_preference", {"preference": "blue"})
        refused = None
    except desk.PageError as error:
        refused = str(error)
    c.equal(refused, "invalid args `preference` for command `set_theme_preference`: unknown variant `blue`, "
            "expected one of `system`, `light`, `dark`", "a preference outside system, light and dark is refused")
    c.equal(stored_preference(), "light", "and nothing is stored")
    c.check(json.loads(open(os.path.join(p.data_dir, "app-data.json"), encoding="utf-8").read())["settings"]
            ["themePreference"] == "light", "app-data.json holds the last stored preference")

    # The launcher's settings button shows the settings window; its header
    # toggle stores the opposite of what shows, on that page at once.
    click("Wispane", desk.LAUNCHER, "#header-settings-button")
    c.wait(lambda: desk.x.windows("^" + SETTINGS_TITLE + "$", visible_only=True),
           "the launcher's settings button shows the settings window")
    click(SETTINGS_TITLE, desk.SETTINGS, "#theme-toggle-button")
    c.wait(lambda: p.eval(desk.SETTINGS, "document.documentElement.dataset.theme") == "dark",
           "the header toggle turns the settings page dark at once")
    c.wait(lambda: stored_preference() == "dark", "and stores dark")
    c.equal(p.eval(desk.LAUNCHER, "document.documentElement.dataset.theme"), "light",
            "the launcher keeps its theme until it loads again")

    # Minimised, the settings window comes back from the launcher's button.
    settings = desk.x.windows("^" + SETTINGS_TITLE + "$", visible_only=True)[0]
    desk._run("xdotool", "windowminimize", str(settings.id))
    desk.wait_until(lambda: not desk.x.window(settings.id).visible, what="the settings window to be minimised")
    click("Wispane", desk.LAUNCHER, "#header-settings-button")
    c.wait(lambda: desk.x.window(settings.id).visible and "_NET_WM_STATE_HIDDEN" not in desk.x.wm_state(settings.id),
           "the settings button brings the minimised settings window back")

sys.exit(c.done())
