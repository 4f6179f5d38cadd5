#!/usr/bin/env python3
"""Starts the real program on the private desktop and checks its start-up: the
launcher shown and centred at 960 x 680, the settings window present but hidden,
commands answered from the launcher page, set-up run once, and close requests on
the launcher and the settings window hiding them while the process keeps running.

usage: check_startup.py PROGRAM   (run under tests/integration/with-desktop)
"""
import json
import os
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The project's one inspector client lives with the acceptance harness.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "acceptance"))
import inspector  # noqa: E402
import x11  # noqa: E402

LAUNCHER_URL = "wispane://localhost/index.html"
SETTINGS_URL = "wispane://localhost/index.html?view=settings"
SETTINGS_TITLE = "设置 — Wispane"

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def wait_for(probe, timeout, step=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def visible_windows(name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                           capture_output=True, text=True)
    return [int(w) for w in found.stdout.split()]


def window_geometry(window):
    info = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True, check=True).stdout
    fields = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


def work_area():
    out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], capture_output=True, text=True).stdout
    numbers = [int(n) for n in out.split("=", 1)[1].replace(",", " ").split()[:4]]
    return tuple(numbers)


def invoke(port, url, command, args=None):
    """Calls a command as the page does; answers ("ok", value) or ("error", text)."""
    script = ("window.__wispaneInvoke(%s, %s).then(v => ({ok: v}), e => ({error: String(e && e.message || e)}))"
              % (json.dumps(command), json.dumps(args or {})))
    try:
        answer = inspector.evaluate(port, url, script)
    except ConnectionError as error:
        # WebKit's inspector server now and then drops a connection on a
        # loaded machine; the commands asked here may safely run twice.
        print(f"note the inspector dropped the connection ({error}); asking once more", flush=True)
        time.sleep(0.5)
        answer = inspector.evaluate(port, url, script)
    return ("ok", answer["ok"]) if "ok" in answer else ("error", answer["error"])


def main(program):
    port = free_port()
    data_dir = os.path.join(os.environ["XDG_DATA_HOME"], "com.maruvo.wispane")
    stderr_path = os.path.join(os.environ.get("WISPANE_DESKTOP_ROOT", "/tmp"), "wispane-stderr.log")
    env = dict(os.environ, WEBKIT_INSPECTOR_HTTP_SERVER=f"127.0.0.1:{port}")
    with open(stderr_path, "wb") as stderr:
        process = subprocess.Popen([program], env=env, stderr=stderr)
    try:
        run_checks(process, port, data_dir)
    except Exception:
        failures.append("the checks stopped on an exception")
        raise
    finally:
        still_running = process.poll() is None
        if not still_running:
            print(f"note the program had ended with status {process.returncode}", flush=True)
        if still_running:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        with open(stderr_path, encoding="utf-8", errors="replace") as f:
            log = f.read()
        check("Failed to setup app" not in log, "set-up reported no failure")
        if failures:
            print("--- program stderr ---\n" + log, flush=True)
    return 1 if failures else 0


def run_checks(process, port, data_dir):
    launchers = wait_for(lambda: visible_windows("^Wispane$"), 60)
    check(len(launchers) == 1, "the launcher window 'Wispane' is shown")
    if not launchers:
        return
    launcher = launchers[0]

    x, y, width, height = window_geometry(launcher)
    check((width, height) == (960, 680), f"the launcher is 960 x 680 (is {width} x {height})")
    wx, wy, ww, wh = work_area()
    # Centred as a whole, frame included; the title bar shifts the client area down a little.
    dx = abs((x + width / 2) - (wx + ww / 2))
    dy = abs((y + height / 2) - (wy + wh / 2))
    check(dx <= 16 and dy <= 40, f"the launcher is centred in the work area (off by {dx:.0f}, {dy:.0f})")

    check(not visible_windows("^" + SETTINGS_TITLE + "$"), "the settings window is not shown")
    loaded = wait_for(lambda: {LAUNCHER_URL, SETTINGS_URL} <= {t[2] for t in safe_targets(port)}, 30)
    check(loaded, "the settings window exists with its page loaded")

    page_ready = wait_for(lambda: safe_eval(port, LAUNCHER_URL, "typeof window.__wispaneInvoke") == "function", 30)
    check(bool(page_ready), "the launcher page has the invoke bridge")
    kind, info = invoke(port, LAUNCHER_URL, "get_runtime_info")
    check(kind == "ok" and info.get("appVersion") == "0.1.7" and info.get("platform") == "linux",
          f"get_runtime_info answers the launcher ({kind}: {info})")
    kind, text = invoke(port, LAUNCHER_URL, "Get_runtime_info")
    check((kind, text) == ("error", "Command Get_runtime_info not found"),
          f"a name in another case is not a command ({kind}: {text})")
    kind, text = invoke(port, SETTINGS_URL, "get_runtime_info")
    check((kind, text) == ("error", "远程网页无权调用本地命令"), f"the settings page may not ask for it ({kind}: {text})")

    app_data = os.path.join(data_dir, "app-data.json")
    seeded = wait_for(lambda: os.path.exists(app_data), 10)
    check(bool(seeded), "set-up wrote app-data.json on the first start")
    # Set-up always writes a missing file (it seeds it), and nothing asked below
    # writes the app data: a file that comes back means set-up ran again.
    if seeded:
        os.remove(app_data)

    display = x11.Display()
    display.request_close_through_wm(launcher)
    hidden = wait_for(lambda: not visible_windows("^Wispane$"), 10)
    check(bool(hidden), "a close request on the launcher hides it")
    time.sleep(1.0)
    check(process.poll() is None, "the program keeps running after the launcher is closed")

    # The window manager no longer manages the hidden launcher, so a further
    # close request goes to the window directly, as the manager delivers one.
    display.send_delete_window(launcher)
    time.sleep(0.5)
    check(process.poll() is None and not visible_windows("^Wispane$"),
          "a close request on the hidden launcher leaves it hidden and the program running")
    check(safe_eval(port, LAUNCHER_URL, "1 + 1") == 2, "the launcher's page is still alive")

    # The settings window, shown from the launcher's page, closes the same way
    # each time it is shown and closed again.
    for attempt in ("first", "second"):
        kind, value = invoke(port, LAUNCHER_URL, "show_settings_window")
        shown = wait_for(lambda: visible_windows("^" + SETTINGS_TITLE + "$"), 10)
        check(kind == "ok" and bool(shown), f"show_settings_window shows the settings window ({attempt} time)")
        if not shown:
            break
        display.request_close_through_wm(shown[0])
        hidden = wait_for(lambda: not visible_windows("^" + SETTINGS_TITLE + "$"), 10)
        time.sleep(0.5)
        check(bool(hidden) and process.poll() is None,
              f"a close request on the settings window hides it and the program runs on ({attempt} time)")

    if seeded:
        check(not os.path.exists(app_data), "set-up did not run again")


def safe_targets(port):
    try:
        return inspector.targets(port)
    except OSError:
        return []


def safe_eval(port, url, expression):
    try:
        return inspector.evaluate(port, url, expression, timeout=5)
    except (OSError, LookupError, TimeoutError, inspector.EvalError, RuntimeError):
        return None


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
