"""How long the program's own pages take to come back after their shared web
process died: the real program on a private desktop opens a browser window,
the engine's web process of the launcher and the toolbars is killed with
SIGKILL (as a crash ends it), and the screen is read until the launcher and
the browser window look as they did before. Prints the seconds for each, per
run. The program runs without the remote inspector, driven by keys, as a
user runs it. Not a test: it fails nothing.

    tests/integration/with-desktop python3 bench/own_pages_recovery.py build/wispane [runs]

A window counts as back once less than 1 % of a sample of its pixels differ
from the picture taken before the kill, after it first changed. Reading the
screen takes some 0.1-0.2 s a picture, which bounds the precision.
"""
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "acceptance"))
import desk  # noqa: E402

STEP = 97  # every so many bytes of a picture are compared


def picture(win_id):
    x, y, w, h = desk.x.geometry(win_id)
    return subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                          capture_output=True, check=True).stdout


def looks_like(now, before):
    if len(now) != len(before) or not now:
        return False
    differ = sum(1 for i in range(0, len(now), STEP) if now[i] != before[i])
    return differ * STEP < len(now) * 0.01


def settled_picture(win_id):
    """The window's picture once two in a row look the same."""
    def same_twice():
        first = picture(win_id)
        return first if looks_like(picture(win_id), first) else None
    return desk.wait_until(same_twice, 30, "the window to settle")


def one_run(address):
    program = desk.Program()
    # As the user runs it: the inspector would add its own work to each page.
    del program.env["WEBKIT_INSPECTOR_HTTP_SERVER"]
    with program as p:
        launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), 60, "the launcher")[0]
        for attempt in range(3):  # the launcher may still be starting: typed again
            desk.x.activate(launcher.id)
            desk.x.key("ctrl+k")
            desk.x.key("ctrl+a")
            desk.x.type(address)
            desk.x.key("Return")
            try:
                win = desk.wait_until(lambda: desk.x.windows("^第一页$", visible_only=True), 20, "the window")[0]
                break
            except desk.Timeout:
                if attempt == 2:
                    raise
        # The field emptied, as the launcher shows it once it has loaded anew.
        desk.x.activate(launcher.id)
        desk.x.key("ctrl+k")
        desk.x.key("ctrl+a")
        desk.x.key("BackSpace")
        shown = {"launcher": settled_picture(launcher.id), "window": settled_picture(win.id)}
        processes = p.web_processes()
        own = min(processes, key=processes.get)  # the launcher's, the first to start
        killed = time.monotonic()
        os.kill(own, signal.SIGKILL)
        changed, back = set(), {}
        while len(back) < 2 and time.monotonic() - killed < 60:
            for name, wid in (("launcher", launcher.id), ("window", win.id)):
                if name in back:
                    continue
                now = picture(wid)
                if not looks_like(now, shown[name]):
                    changed.add(name)
                elif name in changed:
                    back[name] = time.monotonic() - killed
        return back, changed


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    os.environ["WISPANE_BIN"] = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    srv = desk.PageServer(os.path.join(HERE, "..", "tests", "acceptance", "pages"))
    for n in range(1, runs + 1):
        back, changed = one_run(srv.url("titled.html"))
        figures = ", ".join(f"{name} back after {back[name]:.1f} s" if name in back
                            else f"{name} {'not back' if name in changed else 'never changed'}"
                            for name in ("launcher", "window"))
        print(f"run {n}: {figures}", flush=True)


if __name__ == "__main__":
    main()
