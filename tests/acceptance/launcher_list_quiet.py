#!/usr/bin/env python3
"""The launcher's window list keeps refreshing every two seconds, but a refresh
that finds the same windows changes nothing on the page; when a window changes
elsewhere, the next refresh shows it and touches only that window's row and
the count line."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
ROW = "document.querySelector('#window-list .window-row')"
COUNT = "document.querySelector('#window-count-label').textContent"
# Every change to the launcher's window card: [nearest row or element id, kind,
# attribute or class]. The bookmark grid beside it has loads of its own (its
# cards' icons), which are not the list's refresh.
WATCH = """(() => {
  window.__changes = [];
  new MutationObserver((records) => {
    for (const r of records) {
      const at = r.target.nodeType === 1 ? r.target : r.target.parentElement;
      const owner = at && at.closest('[data-browser-id], [id]');
      const name = owner ? (owner.dataset.browserId ? 'row ' + owner.dataset.browserId : '#' + owner.id) : '?';
      window.__changes.push([name, r.type, r.attributeName || (at && at.className)]);
    }
  }).observe(document.querySelector('.windows-card'), { subtree: true, childList: true, attributes: true, characterData: true });
  return 1;
})()"""


def changes():
    return p.eval(desk.LAUNCHER, "window.__changes")


with desk.Program() as p:
    p.wait_launcher()
    _, win = p.open_window(srv.url("plain.html"), "普通网页")
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, COUNT) == "1 个窗口 · 1 个正在显示", what="the count line")
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, f"{ROW}.querySelector('.window-title').textContent") == "普通网页",
                    what="the row to show the page's title")
    # The row's icon is asked for once the row is on the screen; the fixture
    # site has none, so the image goes again. Only then is the list at rest.
    p.eval(desk.LAUNCHER, f"{ROW}.scrollIntoView({{ block: 'center' }}), 1")
    desk.wait_until(lambda: any(path.startswith("/favicon.ico") for path in srv.requests), what="the icon request")
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, f"!{ROW}.querySelector('.favicon-image')"),
                    what="the missing icon to leave the row")

    p.eval(desk.LAUNCHER, WATCH)
    c.check(desk.stays(lambda: changes() == [], 7.0), f"three refreshes of the same list changed nothing ({changes()})")

    # Hidden by a command that is not the page's own action, so only the
    # timer's refresh can show it.
    p.invoke(desk.LAUNCHER, "hide_browser_window", {"browserId": 1})
    desk.wait_until(lambda: not desk.x.windows("^普通网页$", visible_only=True), what="the window to hide")
    c.wait(lambda: p.eval(desk.LAUNCHER, COUNT) == "1 个窗口 · 0 个正在显示", "the count line shows it hidden")
    c.equal(p.eval(desk.LAUNCHER, f"{ROW}.querySelector('.window-state').textContent"), "已隐藏 · 已置顶",
            "the row's state")
    c.equal(p.eval(desk.LAUNCHER, f"Array.from({ROW}.querySelectorAll('button'), (b) => b.getAttribute('aria-label'))"),
            ["显示窗口", "关闭窗口"], "the row's actions")
    c.check({name for name, _, _ in changes()} <= {"row 1", "#window-count-label"},
            f"only the row and the count changed ({changes()})")

sys.exit(c.done())
