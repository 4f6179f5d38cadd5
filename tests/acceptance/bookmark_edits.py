#!/usr/bin/env python3
"""Bookmarks edited by pointer and keyboard, each edit checked as the
launcher's grid shows it (the order of the cards on the screen, their titles)
and as app-data.json holds it: a page bookmarked from its toolbar, a card
moved with Alt+Down, a card renamed, a card deleted. A category row takes a
click in its middle as the choice of that category, with its tools shown."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

TOOLBAR = "index.html?view=browser&browserId=1"
WORK = "c-1700000000000-1"

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("plain.html")


def bookmark(n, position):
    return {"id": f"b-1700000000000-{n}", "url": f"https://site-{n}.example/", "title": f"收藏{n}",
            "faviconUrl": None, "createdAt": 1700000000000, "categoryId": WORK, "position": position}


START = {
    "version": 2,
    "defaultBookmarksSeedVersion": 1,
    "bookmarks": [bookmark(1, 0), bookmark(2, 1), bookmark(3, 2)],
    "bookmarkCategories": [
        {"id": "default-bookmarks", "title": "默认收藏夹", "position": 0, "createdAt": 1700000000000},
        {"id": WORK, "title": "工作", "position": 1, "createdAt": 1700000000000},
    ],
    "history": [],
    "settings": {"searchEngine": "bing", "shortcut": "Ctrl+Alt+B", "themePreference": "light",
                 "keepRunningAfterLastWindow": True},
}

# The cards as the user reads them: by their place on the screen, row by row.
GRID = """(() => Array.from(document.querySelectorAll('#bookmarks-list .bookmark-card'))
  .map((card) => ({ r: card.getBoundingClientRect(), title: card.querySelector('.bookmark-title').value }))
  .sort((a, b) => a.r.top - b.r.top || a.r.left - b.r.left).map((card) => card.title))()"""


def centre(p, where, selector):
    """The element's centre in its view, after scrolling it into sight as a user would."""
    return p.eval(where, "(() => { const e = document.querySelector(%s); e.scrollIntoView({ block: 'center' });"
                         " const r = e.getBoundingClientRect();"
                         " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()"
                  % json.dumps(selector))


def card(title, part):
    return ("Array.from(document.querySelectorAll('#bookmarks-list .bookmark-card')).find((card) =>"
            " card.querySelector('.bookmark-title').value === %s).querySelector(%s)" % (json.dumps(title), json.dumps(part)))


def click_in(p, where, win, expression):
    x, y = p.eval(where, "(() => { const e = %s; e.scrollIntoView({ block: 'center' });"
                         " const r = e.getBoundingClientRect();"
                         " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()"
                  % expression)
    desk.x.click(win.x + x, win.y + y)


def status(p):
    return p.eval(desk.LAUNCHER, "document.querySelector('#form-message').textContent")


def stored():
    return {b["title"]: (b["categoryId"], b["position"]) for b in (p.app_data() or {}).get("bookmarks", [])}


program = desk.Program()
os.makedirs(program.data_dir, exist_ok=True)
with open(os.path.join(program.data_dir, "app-data.json"), "w", encoding="utf-8") as f:
    json.dump(START, f, ensure_ascii=False)

with program as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher window")[0]
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, GRID) == ["收藏1", "收藏2", "收藏3"], what="the grid to show the file")

    # Add: the toolbar's bookmark button, clicked in its more menu.
    p.invoke(desk.LAUNCHER, "open_browser", {"url": address})
    window = desk.wait_until(lambda: desk.x.windows("^普通网页$", visible_only=True), 40, "the browser window")[0]
    desk.wait_until(lambda: p.eval(TOOLBAR, "!!document.documentElement.dataset.theme"), what="the toolbar")
    # Its status line says "加载完成" when the page is done: that must come before
    # the bookmark's report, which is read below.
    desk.wait_until(lambda: p.eval(TOOLBAR, "document.querySelector('#toolbar-status').textContent") == "加载完成",
                    40, what="the page to finish loading")
    mx, my = centre(p, TOOLBAR, "#more-button")
    desk.x.click(window.x + mx, window.y + my)
    # Hovering the button alone grows the toolbar; the menu's rows have a place
    # to click only once the click has opened it.
    desk.wait_until(lambda: p.eval(TOOLBAR, "document.querySelector('#more-menu').dataset.open === 'true' &&"
                                            " window.innerHeight >= 300"), what="the toolbar's menu to open")
    bx, by = centre(p, TOOLBAR, "#bookmark-button")
    desk.x.click(window.x + bx, window.y + by)
    desk.wait_until(lambda: "普通网页" in stored(), what="the new bookmark in app-data.json")
    c.equal(stored()["普通网页"], (None, 0), "the new bookmark is stored uncategorised, first of its group")
    c.equal(p.eval(TOOLBAR, "document.querySelector('#toolbar-status').textContent"), "收藏当前网页完成",
            "the toolbar reports the bookmark")
    # Back to the launcher: it shows the new bookmark on its next load, which
    # the next change made here brings.
    p.invoke(desk.LAUNCHER, "close_browser_window", {"browserId": 1})
    desk.wait_until(lambda: not desk.x.windows("^普通网页$", visible_only=True), what="the browser window to close")

    # Reorder: the first card of 工作 moves down one place with Alt+Down on its handle.
    click_in(p, desk.LAUNCHER, launcher, card("收藏1", ".drag-handle"))
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, "document.activeElement.classList.contains('drag-handle')"),
                    what="the handle to take the focus")
    desk.x.key("alt+Down")
    desk.wait_until(lambda: status(p) == "收藏顺序已保存", what="the reorder to be saved")
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, GRID) != ["收藏1", "收藏2", "收藏3"], what="the grid to change")
    c.equal(p.eval(desk.LAUNCHER, GRID), ["普通网页", "收藏2", "收藏1", "收藏3"],
            "the grid shows the new order, and the bookmark added from the toolbar")
    c.equal([stored()[t] for t in ("收藏2", "收藏1", "收藏3")], [(WORK, 0), (WORK, 1), (WORK, 2)],
            "app-data.json holds the new positions")

    # Rename: type into the card's title field and press its tick.
    click_in(p, desk.LAUNCHER, launcher, card("收藏3", ".bookmark-title"))
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, "document.activeElement.classList.contains('bookmark-title')"),
                    what="the title field to take the focus")
    desk.x.key("ctrl+a")
    desk.x.type("Renamed 3")
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, "document.activeElement.value") == "Renamed 3",
                    what="the typed title in the field")
    click_in(p, desk.LAUNCHER, launcher, card("Renamed 3", ".bookmark-save"))
    desk.wait_until(lambda: status(p) == "重命名完成", what="the rename to be reported")
    c.equal(stored().get("Renamed 3"), (WORK, 2), "app-data.json holds the new title")
    c.equal(p.eval(desk.LAUNCHER, GRID), ["普通网页", "收藏2", "收藏1", "Renamed 3"], "the grid shows the new title")

    # Delete: the card's cross; its bubble goes with it.
    click_in(p, desk.LAUNCHER, launcher, card("收藏2", ".bookmark-delete"))
    desk.wait_until(lambda: "收藏2" not in p.eval(desk.LAUNCHER, GRID), what="the card to go")
    c.equal(p.eval(desk.LAUNCHER, GRID), ["普通网页", "收藏1", "Renamed 3"], "the grid shows the rest")
    c.equal([stored().get(t) for t in ("收藏2", "收藏1", "Renamed 3")], [None, (WORK, 0), (WORK, 1)],
            "app-data.json lost the bookmark and closed the gap")
    c.check(p.eval(desk.LAUNCHER, "document.querySelector('.action-tooltip').hidden"),
            "the deleted card's bubble is gone")

    # A click in the middle of the category row 工作, its tools shown, chooses it.
    row = "Array.from(document.querySelectorAll('#bookmark-category-list .category-row')).find((row) =>" \
          " row.querySelector('.category-title').textContent === '工作')"
    x, y = p.eval(desk.LAUNCHER, "(() => { const r = %s.getBoundingClientRect();"
                                 " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()" % row)
    desk.x.move(launcher.x + x, launcher.y + y)
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, "getComputedStyle(%s.querySelector('.category-tools')).display"
                                   % row) != "none", what="the row's tools to show under the pointer")
    desk.x.click(launcher.x + x, launcher.y + y)
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, row + ".dataset.active") == "true", what="工作 to be chosen")
    c.equal(p.eval(desk.LAUNCHER, GRID), ["收藏1", "Renamed 3"], "the grid shows 工作 alone")
    c.check("Failed" not in p.stderr_text(), "the program reported no failure")

sys.exit(c.done())
