#!/usr/bin/env python3
"""The program's own views stay on their pages: a link or a file dragged from
another program's window and dropped on the launcher or on a browser window's
toolbar loads nothing there (the same drop on the page below the toolbar opens
the link, and a drag inside the launcher still reorders its categories), and a
script in the toolbar cannot send it elsewhere or open a window."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import content_urls, toolbar  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
source_program = os.environ["WISPANE_DRAG_SOURCE"]
home_page = os.path.join(os.environ["HOME"], "dropped.html")
with open(home_page, "w", encoding="utf-8") as f:
    f.write("<!doctype html><title>dropped file</title><p>a file from the user's folder</p>")


def gesture(start, end):
    """Presses at `start`, moves in small steps to `end`, rests there while the
    target answers the positions it is told, and releases: one xdotool run."""
    (x1, y1), (x2, y2) = start, end
    steps = []
    for i in range(1, 31):
        steps += ["mousemove", str(int(x1 + (x2 - x1) * i / 30)), str(int(y1 + (y2 - y1) * i / 30)), "sleep", "0.03"]
    for dx in (1, 0, 1, 0):
        steps += ["mousemove", str(int(x2 + dx)), str(int(y2)), "sleep", "0.15"]
    subprocess.run(["xdotool", "mousemove", str(int(x1)), str(int(y1)), "sleep", "0.1", "mousedown", "1", *steps,
                    "mouseup", "1"], check=True, timeout=60)


def drop(uri, point):
    """Drags `uri` out of another program's window and drops it at `point`."""
    source = subprocess.Popen([source_program, uri, "20", "20"], stdout=subprocess.PIPE, text=True)
    try:
        c.check(source.stdout.readline().strip() == "READY", f"the drag source offers {uri}")
        window = desk.wait_until(lambda: desk.x.windows("^drag-source$", visible_only=True), what="the drag source")[0]
        gesture(window.centre, point)
    finally:
        source.terminate()
        source.wait()


def category_rows(p):
    """The user's bookmark categories in the launcher: [(title, centre)]."""
    return p.eval(desk.LAUNCHER, "[...document.querySelectorAll('.category-row[data-category-id]:not([data-built-in])')]"
                                 ".map(row => { const r = row.getBoundingClientRect(); return [row.querySelector("
                                 "'.category-title').textContent, [r.left + r.width / 2, r.top + r.height / 2]]; })")


def asked_for(path):
    return any(r.startswith("/" + path) for r in srv.requests)


with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher window")[0]
    launcher_page = lambda: [t["url"] for t in p.targets() if t["url"] == desk.LAUNCHER] == [desk.LAUNCHER]  # noqa

    drop(srv.url("visit-b.html?dropped=launcher"), launcher.centre)
    drop("file://" + home_page, launcher.centre)
    c.check(desk.stays(lambda: launcher_page() and not content_urls(p), 2), "the launcher stays on its page")
    c.check(not asked_for("visit-b.html?dropped=launcher"), "the dropped link was never loaded")
    c.check(p.eval(desk.LAUNCHER, "!!document.querySelector('#address-input')"), "the launcher still shows its page")

    # A drag inside the launcher's own page still works: a category is moved
    # by its handle.
    known = len(p.invoke(desk.LAUNCHER, "list_bookmark_categories", {}))
    for i, title in enumerate(("甲类", "乙类")):
        p.invoke(desk.LAUNCHER, "create_bookmark_category", {"title": title, "position": known + i})
    p.eval(desk.LAUNCHER, "location.reload(); true")
    desk.wait_until(lambda: [t for t, _ in category_rows(p)] == ["甲类", "乙类"], what="the two new categories")
    (_, first), (_, second) = category_rows(p)
    desk.x.move(launcher.x + second[0], launcher.y + second[1])  # the handle shows on hover
    handle = desk.wait_until(lambda: p.eval(desk.LAUNCHER, "(() => { const h = document.querySelectorAll("
                                                         "'.category-row[data-category-id]:not([data-built-in]) "
                                                         ".drag-handle')[1].getBoundingClientRect();"
                                                         " return h.width > 0 && [h.left + h.width / 2,"
                                                         " h.top + h.height / 2]; })()"), what="the handle")
    gesture((launcher.x + handle[0], launcher.y + handle[1]), (launcher.x + first[0], launcher.y + first[1]))
    desk.wait_until(lambda: [t for t, _ in category_rows(p)] == ["乙类", "甲类"], 20, "the categories' new order")
    c.check(True, "a category dragged by its handle inside the launcher moves")

    page = srv.url("plain.html")
    p.invoke(desk.LAUNCHER, "open_browser", {"url": page})
    window = desk.wait_until(lambda: desk.x.windows("^普通网页$", visible_only=True), 40, "a browser window")[0]
    desk.wait_until(lambda: p.eval(page, "document.readyState") == "complete", what="the page to load")

    # The page below the toolbar takes a dropped link: the drag itself works.
    dropped = srv.url("visit-b.html?dropped=content")
    drop(dropped, (window.x + window.w // 2, window.y + window.h // 2))
    desk.wait_until(lambda: dropped in content_urls(p), 40, "the content page to open the dropped link")
    c.check(True, "a link dropped on the page opens there")

    bar = toolbar(1)
    bar_url = p.wait_target(bar)["url"]
    drop(srv.url("visit-a.html?dropped=toolbar"), (window.x + window.w // 2, window.y + 20))
    drop("file://" + home_page, (window.x + window.w // 2, window.y + 20))
    c.check(desk.stays(lambda: p.wait_target(bar)["url"] == bar_url and content_urls(p) == [dropped], 2),
            "the toolbar stays on its page")
    c.check(not asked_for("visit-a.html?dropped=toolbar"), "the link dropped on the toolbar was never loaded")

    # A script in the toolbar meets the same rule.
    p.eval(bar, "window.open(%r); location.href = %r; true" % (srv.url("visit-a.html?opened"),
                                                                srv.url("visit-a.html?sent")))
    c.check(desk.stays(lambda: p.wait_target(bar)["url"] == bar_url, 2) and not asked_for("visit-a.html?"),
            "a toolbar script opens and loads nothing")
    c.equal(len(desk.x.windows("^(访问甲|普通网页|访问乙)$")), 1, "no window was added")

sys.exit(c.done())
