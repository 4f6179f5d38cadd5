#!/usr/bin/env python3
"""The page shell in the real framework: the launcher and the settings window
show the shell in their views, the theme follows the stored preference, and
no content-security-policy violation is reported while the pages load.

    shell_check.py PAGES_HOST SCREENSHOT_DIR

Runs PAGES_HOST shell (under the desktop harness) with the remote inspector
on a free port, drives both pages through it and writes launcher.png and
settings.png (the whole screen) into SCREENSHOT_DIR.
"""
import os
import socket
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The project's one inspector client lives with the acceptance harness.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "acceptance"))
import inspector  # noqa: E402

LAUNCHER_URL = "wispane://localhost/index.html"
SETTINGS_URL = "wispane://localhost/index.html?view=settings"
# The body's background: the --bg token of each theme.
BACKGROUND = {"dark": "rgb(17, 22, 20)", "light": "rgb(238, 239, 235)"}

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


LAYOUT = """JSON.stringify((() => {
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
    title: document.title,
  };
})())"""

THEME = """JSON.stringify({
  theme: document.documentElement.dataset.theme,
  preference: document.documentElement.dataset.themePreference,
  background: getComputedStyle(document.body).backgroundColor,
})"""

# A live check that the policy is in force: an inline style attribute and an
# inline script are refused, and the page hears of it.
POLICY_PROBE = """new Promise((resolve) => {
  const seen = [];
  document.addEventListener("securitypolicyviolation", (e) => seen.push(e.violatedDirective));
  const styled = document.createElement("div");
  styled.setAttribute("style", "color: red");
  document.body.append(styled);
  const script = document.createElement("script");
  script.textContent = "window.__inlineRan = true";
  document.body.append(script);
  setTimeout(() => { styled.remove(); script.remove(); resolve(JSON.stringify({seen, ran: window.__inlineRan === true})); }, 500);
})"""


def security_messages(page):
    return [m["text"] for m in page.console_messages() if m.get("source") == "security"]


def reload_and_wait(page):
    page.send("Page.reload")
    time.sleep(0.3)
    page.wait_until("document.readyState === 'complete' && !!document.documentElement.dataset.theme")


def theme_of(page):
    import json

    return json.loads(page.evaluate(THEME))


def main():
    import json

    host, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    port = free_port()
    env = dict(os.environ, WEBKIT_INSPECTOR_HTTP_SERVER=f"127.0.0.1:{port}", WISPANE_TEST_THEME="dark")
    proc = subprocess.Popen([host, "shell"], env=env)
    try:
        launcher = inspector.Page(port, inspector.wait_for_target(port, LAUNCHER_URL))
        settings = inspector.Page(port, inspector.wait_for_target(port, SETTINGS_URL))
        for page in (launcher, settings):
            # Replays what the page logged since it started loading.
            page.send("Console.enable")
            page.wait_until("document.readyState === 'complete' && !!document.documentElement.dataset.theme")

        for page, view in ((launcher, "launcher"), (settings, "settings")):
            layout = json.loads(page.evaluate(LAYOUT))
            print(f"{view} layout: {layout}")
            check(layout["rootView"] == view and layout["bodyView"] == view, f"{view}: data-view on root and body")
            check(layout["browserId"] is None, f"{view}: no data-browser-id")
            check(layout["visibility"] == "visible", f"{view}: the body shows once routed")
            check(layout["appShell"] and not layout["toolbar"] and not layout["border"], f"{view}: only the app shell")
            check(layout["launcher"] == (view == "launcher") and layout["settings"] == (view == "settings"),
                  f"{view}: its own content shown, the other hidden")
            check(layout["contentFilled"], f"{view}: both contents in the page")
            check(layout["headerHeight"] in (70, 62), f"{view}: header height {layout['headerHeight']}")
            theme = theme_of(page)
            check(theme == {"theme": "dark", "preference": "dark", "background": BACKGROUND["dark"]},
                  f"{view}: the stored preference dark applied ({theme})")

        subprocess.run(["import", "-window", "root", os.path.join(shots, "launcher.png")], check=False)

        # Store "light" as the settings page would, then load both pages again.
        settings.evaluate("window.__wispaneInvoke('set_theme_preference', {preference: 'light'})")
        for page, view in ((launcher, "launcher"), (settings, "settings")):
            reload_and_wait(page)
            page.wait_until("document.documentElement.dataset.theme === 'light'", timeout=10)
            theme = theme_of(page)
            check(theme == {"theme": "light", "preference": "light", "background": BACKGROUND["light"]},
                  f"{view}: follows the newly stored preference light ({theme})")

        # The header toggle stores the opposite of what shows, on the page at once.
        settings.evaluate("document.querySelector('#theme-toggle-button').click()")
        settings.wait_until("document.documentElement.dataset.theme === 'dark'", timeout=10)
        stored = settings.evaluate("window.__wispaneInvoke('get_app_settings', {}).then((s) => s.themePreference)")
        check(stored == "dark", f"settings: the header toggle stored dark (stored {stored!r})")
        check(theme_of(launcher)["theme"] == "light", "launcher: keeps its theme until it loads it again")

        settings.evaluate("window.__wispaneInvoke('show_settings_window', {})")
        time.sleep(1.0)
        subprocess.run(["import", "-window", "root", os.path.join(shots, "settings.png")], check=False)

        for page, view in ((launcher, "launcher"), (settings, "settings")):
            messages = security_messages(page)
            check(messages == [], f"{view}: no policy violation while loading ({messages})")

        # Last, because it causes violations on purpose.
        for page, view in ((launcher, "launcher"), (settings, "settings")):
            probe = json.loads(page.evaluate(POLICY_PROBE))
            check("style-src-attr" in probe["seen"] or "style-src" in probe["seen"],
                  f"{view}: an inline style attribute is refused ({probe['seen']})")
            check(not probe["ran"], f"{view}: an inline script does not run")
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()

    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("shell: every check held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
