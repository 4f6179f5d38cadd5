#!/usr/bin/env python3
"""A damaged app-data.json and window-state.json are never lost: the program
starts on the defaults without a word, and when the user opens a page from the
launcher (which writes both files) each damaged file's bytes are kept beside it
as "<name>.unreadable-<time>", while the file itself is replaced by a valid one."""
import glob
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import addressing  # noqa: E402
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("titled.html")

data_dir = desk.Program().data_dir
os.makedirs(data_dir, exist_ok=True)
# A user's file with one bookmark and a custom setting, cut short (as a full
# disk or a crash of another program leaves it).
app_data = json.dumps({
    "version": 2, "defaultBookmarksSeedVersion": 1,
    "bookmarks": [{"id": "b-1-1", "url": "https://example.com/", "title": "我的书签", "faviconUrl": None,
                   "createdAt": 1700000000000, "categoryId": None, "position": 0}],
    "bookmarkCategories": [], "history": [],
    "settings": {"searchEngine": "google", "shortcut": "Ctrl+Alt+B", "themePreference": "dark",
                 "keepRunningAfterLastWindow": True}}, ensure_ascii=False, indent=2).encode("utf-8")
damaged = {
    "app-data.json": app_data[:len(app_data) - 40],
    # One byte that is not UTF-8 inside a saved window's address.
    "window-state.json": (b'{"version":1,"windows":[{"id":4,"url":"https://ex\xffample.org/","x":10,"y":20,'
                          b'"width":800,"height":600,"opacity":1.0,"zoom":1.0,"alwaysOnTop":true,'
                          b'"hideMode":"none"}]}'),
}
for name, data in damaged.items():
    with open(os.path.join(data_dir, name), "wb") as f:
        f.write(data)


def kept(name):
    return sorted(glob.glob(os.path.join(data_dir, name + ".unreadable-*")))


def read(path):
    with open(path, "rb") as f:
        return f.read()


with desk.Program() as p:
    p.wait_launcher()
    c.equal(p.invoke(desk.LAUNCHER, "get_app_settings", {})["searchEngine"], "bing",
            "the damaged app data gives the default settings")
    c.equal(p.invoke(desk.LAUNCHER, "list_browser_windows", {}), [], "the damaged window state restores no window")
    for name, data in damaged.items():
        c.equal(read(os.path.join(data_dir, name)), data, f"{name} is untouched by the start")

    addressing.open_from_launcher(p, address, "第一页")
    desk.wait_until(lambda: addressing.history_urls(p) == [address], 40, "the visit in a valid app-data.json")
    desk.wait_until(lambda: addressing.recorded_urls(p) == [address], 40, "the window in a valid window-state.json")

    for name, data in damaged.items():
        copies = kept(name)
        c.equal(len(copies), 1, f"one copy of the damaged {name} is kept beside it")
        if copies:
            c.equal(read(copies[0]), data, f"the copy of {name} holds its original bytes")
    c.equal(p.app_data()["settings"]["searchEngine"], "bing", "the new app-data.json holds the defaults")

    # Later writes keep nothing more.
    p.eval(address, "document.title = '第二页'")
    desk.wait_until(lambda: (p.app_data() or {}).get("history", [{}])[0].get("title") == "第二页",
                    what="the retitled visit")
    c.equal([len(kept(name)) for name in damaged], [1, 1], "a second write keeps no second copy")

    stderr = p.stderr_text()
    c.check("DAMAGED_FILE_KEEP_ERROR" not in stderr and "Failed" not in stderr, "the program reported nothing")

sys.exit(c.done())
