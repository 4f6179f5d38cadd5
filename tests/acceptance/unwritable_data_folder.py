#!/usr/bin/env python3
"""A start only has to read: with the data folder on a read-only file system,
or on one that is full, the program starts, brings back the saved windows and
shows the user's bookmarks and settings. Each restored record that cannot be
written is said in one line on standard error, and each change the user
makes answers the system's error, as it does in a running program; the files
keep their bytes. The data folder is a small file system mounted in a mount
namespace of the program's own, so the desktop's files stay as they are."""
import json
import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
data_dir = desk.Program().data_dir
saved = os.path.join(desk.desktop_root(), "saved-data")
os.makedirs(saved, exist_ok=True)
ADDRESSES = {3: srv.url("named.html?three"), 7: srv.url("named.html?seven")}

files = {
    "app-data.json": json.dumps({
        "version": 2, "defaultBookmarksSeedVersion": 1,
        "bookmarks": [{"id": "b-1-1", "url": "https://example.com/", "title": "我的书签", "faviconUrl": None,
                       "createdAt": 1700000000000, "categoryId": None, "position": 0}],
        "bookmarkCategories": [], "history": [],
        "settings": {"searchEngine": "google", "shortcut": "Ctrl+Alt+B", "themePreference": "dark",
                     "keepRunningAfterLastWindow": True}}, ensure_ascii=False, indent=2).encode("utf-8"),
    "window-state.json": json.dumps({"version": 1, "windows": [
        {"id": i, "url": url, "x": 100 + 500 * n, "y": 120, "width": 480, "height": 400, "opacity": 1.0,
         "zoom": 1.0, "alwaysOnTop": True, "hideMode": "none"} for n, (i, url) in enumerate(ADDRESSES.items())]},
        separators=(",", ":")).encode("utf-8"),
}
for name, data in files.items():
    with open(os.path.join(saved, name), "wb") as f:
        f.write(data)

# The data folder as a small file system of its own, made read-only or filled
# up before the program starts in the same mount namespace.
PREPARE = {
    "read-only": 'mount -o remount,ro "$1"',
    "full": 'dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null; dd if=/dev/zero of="$1/filler-2" bs=1 2>/dev/null; '
            'true',
}
SYSTEM_ERROR = {"read-only": "Read-only file system (os error 30)", "full": "No space left on device (os error 28)"}


def shown(title):
    return bool(desk.x.windows("^" + re.escape(title) + "$", visible_only=True))


def refusal(call):
    try:
        call()
    except desk.PageError as error:
        return str(error)
    return None


for mode, prepare in PREPARE.items():
    desk.log(f"--- a {mode} data folder")
    own_namespace = ["unshare", "--mount", "--propagation", "private"]
    script = (f'mkdir -p "$1" && mount -t tmpfs -o size=256k tmpfs "$1" && cp -a "$2"/. "$1"/ && {prepare} && '
              'shift 2 && exec "$@"')
    args = own_namespace[1:] + ["sh", "-c", script, "sh", data_dir, saved, os.environ["WISPANE_BIN"]]
    with desk.Program(binary=own_namespace[0], args=args) as p:
        # The program's own view of its data folder.
        inside = f"/proc/{p.pid}/root{data_dir}"
        p.wait_launcher()
        c.wait(lambda: shown("页面 three") and shown("页面 seven"), "both saved windows come back")
        c.equal(sorted(w["browserId"] for w in p.invoke(desk.LAUNCHER, "list_browser_windows", {})), [3, 7],
                "the launcher lists them")
        c.equal([b["title"] for b in p.invoke(desk.LAUNCHER, "list_bookmarks", {})], ["我的书签"],
                "the user's bookmark is there")
        c.wait(lambda: p.eval(desk.LAUNCHER, "Array.from(document.querySelectorAll('#bookmarks-list .bookmark-title'))"
                                           ".map((e) => e.value)") == ["我的书签"],
               "the launcher shows the user's bookmark")
        c.equal(p.invoke(desk.SETTINGS, "get_app_settings", {})["searchEngine"], "google",
                "the user's settings are read")

        lines = p.stderr_text().splitlines()
        written = [line for line in lines if line.startswith("WINDOW_STATE_WRITE_ERROR")]
        c.check(len(written) >= 2 and set(written) == {"WINDOW_STATE_WRITE_ERROR " + SYSTEM_ERROR[mode]},
                f"each record that cannot be written is said ({written})")
        c.check(not any("Failed to setup app" in line for line in lines), "the start went on")

        error = SYSTEM_ERROR[mode]
        c.equal(refusal(lambda: p.invoke(desk.LAUNCHER, "create_bookmark_category", {"title": "新分类", "position": 0})),
                error, "a new category answers the system's error")
        c.equal(refusal(lambda: p.invoke(p.toolbar(3), "set_browser_opacity", {"opacity": 0.5})), error,
                "a window's opacity answers the system's error")
        c.equal(refusal(lambda: p.invoke(desk.LAUNCHER, "open_browser", {"url": srv.url("named.html?new")})), error,
                "a new window answers the system's error")
        for name, data in files.items():
            with open(os.path.join(inside, name), "rb") as f:
                c.equal(f.read(), data, f"{name} keeps its bytes")

        os.kill(p.pid, signal.SIGTERM)
        try:
            status = p.wait_exit(30)
        except desk.Timeout:
            status = None
        c.equal(status, 0, "the program quits with status 0")

sys.exit(c.done())
