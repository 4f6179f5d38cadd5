#!/usr/bin/env python3
"""A web process that dies leaves no dead window. Each kind is killed as a
crash shows (SIGKILL to the engine's web process below the sandbox's own):

- a page's process: the page loads again by itself, under its own title;
  killed again within the minute, it stays gone and the toolbar's menu opens
  on "网页已停止运行", whose 重试 brings the page back;
- the process of the program's own pages: the launcher, the toolbar, the
  borders and the settings load again, in one new process they share, and
  work: the launcher lists the window and opens a new one from its field, the
  toolbar shows the page's title and its pin answers a click, a border drag
  resizes the window, the launcher's settings button shows the settings."""
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import addressing  # noqa: E402
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("titled.html")
TITLE = "第一页"
TOOLBAR = "index.html?view=browser&browserId=1"
STOPPED = "网页已停止运行，请重试。"


def kill_all_but(p, keep):
    """SIGKILLs every web process of the program but `keep`: the page's, and
    the engine's spare, which it starts again when it needs one."""
    killed = [pid for pid in p.web_processes() if pid != keep]
    for pid in killed:
        os.kill(pid, signal.SIGKILL)
    desk.wait_until(lambda: not set(killed) & set(p.web_processes()), what="the killed processes to be gone")
    return killed


def page_is_fresh(p):
    """The page is loaded, and it is a new document: not the one marked before."""
    return p.eval(address, "document.readyState === 'complete' && window.__marked === undefined && document.title",
                  timeout=5) == TITLE


def mark_page(p):
    p.eval(address, "window.__marked = true; 0")


def stopped_panel(p):
    """The error panel's text while the toolbar's menu shows it; None otherwise."""
    return p.eval(TOOLBAR, "(() => { const panel = document.querySelector('#load-error-panel');"
                  " const menu = document.querySelector('#more-menu');"
                  " return !panel.hidden && menu.dataset.open === 'true' && window.innerHeight > 300"
                  " ? document.querySelector('#load-error-text').innerText : null; })()", timeout=5)


def toolbar_title(p):
    return p.eval(TOOLBAR, "document.querySelector('#toolbar-title').textContent", timeout=5)


def toolbar_shows_loaded(p):
    return toolbar_title(p) == TITLE and p.eval(TOOLBAR, "document.querySelector('#toolbar-status').textContent",
                                                timeout=5) == "加载完成"


def drag_south_east_corner(win_id):
    """A drag from the south border's corner zone, 40 x 30 px outwards: the
    geometry before and after."""
    before = desk.x.geometry(win_id)
    x, y, w, h = before
    desk.x.drag((x + w - 4, y + h - 3), (x + w + 36, y + h + 27), steps=10)
    try:
        return before, desk.settled_geometry(win_id, before)
    except desk.Timeout:
        return before, desk.x.geometry(win_id)


with desk.Program() as p:
    p.wait_launcher()
    _, win = p.open_window(address, TITLE)
    desk.wait_until(lambda: page_is_fresh(p) and toolbar_title(p) == TITLE, 30, "the page and its toolbar")
    processes = p.web_processes()
    own = min(processes, key=processes.get)  # the launcher's, the first to start

    # --- the page's process dies: the page comes back by itself -------------
    mark_page(p)
    kill_all_but(p, own)
    c.wait(lambda: page_is_fresh(p), "a page whose process was killed loads again by itself", 30)
    c.wait(lambda: toolbar_shows_loaded(p), "its toolbar shows it loaded, under its title")
    c.equal(desk.x.title(win.id), TITLE, "the window keeps the page's title")
    c.check(stopped_panel(p) is None, "no error panel for a page that came back")
    c.check("WEB_PROCESS_ENDED label=browser-content-1 reason=crashed" in p.stderr_text(),
            "the end is written on standard error")

    # --- killed again within the minute: it stays, the toolbar says so -------
    mark_page(p)
    kill_all_but(p, own)
    c.equal(c.wait(lambda: stopped_panel(p), "the toolbar's menu opens on the stopped page's panel", 30), STOPPED,
            "the panel says that the page stopped")
    c.equal(p.eval(TOOLBAR, "document.querySelector('#toolbar-status').textContent"),
            "网页已停止运行，打开更多工具可重试", "the status line says so too")
    c.check(desk.stays(lambda: stopped_panel(p) == STOPPED, 3), "the page stays stopped: nothing loads it again")
    c.equal((toolbar_title(p), desk.x.title(win.id)), (TITLE, TITLE), "the toolbar and the window keep the title")
    addressing.click_element(p, TOOLBAR, win, "#load-error-retry-button")
    c.wait(lambda: page_is_fresh(p), "the panel's 重试 loads the page again", 30)
    c.wait(lambda: stopped_panel(p) is None, "and the panel goes")

    # --- the program's own pages' process dies ------------------------------
    c.check(own in p.web_processes(), "the own pages' process lived through the page's ends")
    os.kill(own, signal.SIGKILL)
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher window")[0]
    c.wait(lambda: TITLE in p.eval(desk.LAUNCHER, "document.querySelector('#window-list').innerText", timeout=5),
           "the launcher loads again and lists the window", 30)
    c.wait(lambda: toolbar_shows_loaded(p), "the toolbar loads again and shows the page's title and state", 30)
    # One process for them all again (and the page's, and perhaps the engine's spare).
    c.wait(lambda: len(p.web_processes()) <= 3, f"the own pages share one new process ({p.web_processes()})")
    ended = [line for line in p.stderr_text().splitlines()
             if line.startswith("WEB_PROCESS_ENDED") and "main" in line.split()[1][len("label="):].split(",")]
    c.check(ended and ended[-1].endswith(" reason=crashed"), f"the end is written on standard error ({ended})")

    c.check("_NET_WM_STATE_ABOVE" in desk.x.wm_state(win.id), "the window is pinned")
    addressing.click_element(p, TOOLBAR, win, "#always-on-top-button")
    c.wait(lambda: "_NET_WM_STATE_ABOVE" not in desk.x.wm_state(win.id), "the toolbar's pin answers a click")

    before, after = drag_south_east_corner(win.id)
    c.check(after[2] > before[2] + 20 and after[3] > before[3] + 15,
            f"a drag on the border resizes the window ({before[2]}x{before[3]} -> {after[2]}x{after[3]})")

    sx, sy = p.element_centre(desk.LAUNCHER, "#header-settings-button")
    desk.x.activate(launcher.id)
    desk.x.click(launcher.x + sx, launcher.y + sy)
    c.wait(lambda: desk.x.windows("^设置 — Wispane$", visible_only=True), "the launcher's settings button shows "
           "the settings window")
    c.wait(lambda: p.eval(desk.SETTINGS, "document.querySelector('.settings-content').innerText.trim().length > 0",
                          timeout=5), "the settings page shows its settings")

    launcher = desk.x.window(launcher.id)
    desk.x.activate(launcher.id)
    addressing.click_field(p, desk.LAUNCHER, launcher, "#address-input")
    desk.x.type(srv.url("plain.html"))
    desk.x.key("Return")
    c.wait(lambda: desk.x.windows("^普通网页$", visible_only=True), "the launcher's field opens a new window", 40)

    c.check("Failed" not in p.stderr_text(), "the program reported no failure")
    if c.failures:
        desk.log(p.stderr_text())

sys.exit(c.done())
