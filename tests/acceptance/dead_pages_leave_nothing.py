#!/usr/bin/env python3
"""What was open in a page whose web process died goes with it; everything
else is as the user left it (SIGKILL as a crash shows):

- the own pages' process dies with a toolbar's 更多工具 menu open: the toolbar
  comes back folded (54 px) and a click in the page under it reaches the page
  at once;
- it dies with the launcher's question "确定清空全部本地访问历史吗？" open: the
  question goes with it, and asked again once the launcher is back, its 确定
  clears the history;
- a page's process dies with its alert() open: the page loads again with no
  dialog over it, and the first click reaches the new page;
- each death is one WEB_PROCESS_ENDED line, naming the views of the process."""
import os
import re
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


BLUE = (0x20, 0x60, 0xe0)


def near(a, b, tolerance=24):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def dialogs():
    return [w for w in desk.x.windows(".*", visible_only=True)
            if "_NET_WM_WINDOW_TYPE_DIALOG" in desk.x.prop(w.id, "_NET_WM_WINDOW_TYPE")]


def ended_lines(p):
    return [line for line in p.stderr_text().splitlines() if line.startswith("WEB_PROCESS_ENDED")]


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
    except (OSError, StopIteration):
        return 0


def page_process(p):
    """The page's web process: the one whose memory grows by what the page takes."""
    before = {pid: rss_kb(pid) for pid in p.web_processes()}
    p.eval(address, "window.__big = new Uint8Array(96 << 20).fill(1); 0")
    grown = [pid for pid, kb in before.items() if rss_kb(pid) - kb > 64 * 1024]
    p.eval(address, "window.__big = null; 0")
    if len(grown) != 1:
        raise RuntimeError(f"no one web process took the page's memory ({before} -> {grown})")
    return grown[0]


def page_is_fresh(p):
    return p.eval(address, "document.readyState === 'complete' && window.__marked === undefined && document.title",
                  timeout=5) == TITLE


def count_clicks(p):
    """Marks the page and counts the clicks that reach it from now on."""
    p.eval(address, "window.__marked = true; window.__clicks = 0;"
                    " document.addEventListener('click', () => window.__clicks++); 0")


def clicks(p):
    return p.eval(address, "window.__clicks", timeout=5)


def toolbar_height(p):
    return p.eval(TOOLBAR, "window.innerHeight", timeout=5)


def toolbar_fresh(p):
    return p.eval(TOOLBAR, "document.readyState === 'complete' && window.__marked === undefined &&"
                  " document.querySelector('#toolbar-title').textContent", timeout=5) == TITLE


def click_page(win):
    """A click in the page just under the toolbar, the pointer taken straight there."""
    desk.x.click(win.x + win.w // 2, win.y + 54 + 60)


def history(p):
    return (p.app_data() or {}).get("history", [])


def ask_to_clear_history(p):
    """The launcher's 清空历史, pressed by the page's own click: the browser
    window, kept above, lies over the launcher. Its confirm() holds the page."""
    p.eval(desk.LAUNCHER, "setTimeout(() => document.querySelector('#clear-history-button').click(), 0), 0")


def kill(p, pids):
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    desk.wait_until(lambda: not set(pids) & set(p.web_processes()), what="the killed processes to be gone")


def kill_own(p):
    """SIGKILLs every web process but the page's: the own pages', and the engine's spare."""
    page = page_process(p)
    kill(p, [pid for pid in p.web_processes() if pid != page])


with desk.Program() as p:
    p.wait_launcher()
    _, win = p.open_window(address, TITLE)
    desk.wait_until(lambda: page_is_fresh(p) and toolbar_fresh(p), 30, "the page and its toolbar")
    desk.wait_until(lambda: any(e["url"] == address for e in history(p)), what="the visit in the history")

    # --- the own pages' process dies with the toolbar's menu open ------------
    addressing.click_element(p, TOOLBAR, win, "#more-button")
    desk.wait_until(lambda: toolbar_height(p) > 300, what="the open menu to reach down over the page")
    p.eval(TOOLBAR, "window.__marked = true; 0")
    count_clicks(p)
    lines_before = len(ended_lines(p))
    kill_own(p)
    c.wait(lambda: toolbar_fresh(p), "the toolbar loads again", 90)
    c.equal(toolbar_height(p), 54, "the toolbar comes back folded")
    click_page(win)
    c.wait(lambda: clicks(p) == 1, "a click in the page under the toolbar reaches it at once", 5)
    own_lines = ended_lines(p)[lines_before:]
    c.equal(len(own_lines), 1, f"one line for the death of the own pages' process ({own_lines})")
    if own_lines:
        named = set(re.search(r"label=(\S+)", own_lines[0]).group(1).split(","))
        c.check({"main", "browser-toolbar-1"} <= named and "browser-content-1" not in named,
                f"the line names the process's views, and only them ({own_lines[0]})")

    # --- it dies with the launcher's question open ---------------------------
    p.wait_launcher()
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, "document.querySelector('#history-list') !== null &&"
                                   " document.querySelector('#history-list').innerText.includes(%r)" % TITLE),
                    what="the history in the launcher")
    ask_to_clear_history(p)
    desk.wait_until(dialogs, what="the launcher's question")
    kill_own(p)
    c.wait(lambda: not dialogs(), "the question goes with the launcher's process")
    p.wait_launcher()
    c.check(any(e["url"] == address for e in history(p)), "nothing was cleared")
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, "document.querySelector('#history-list').innerText.includes(%r)"
                                   % TITLE), what="the history in the launcher again")
    ask_to_clear_history(p)
    box = desk.wait_until(dialogs, what="the question asked again")[0]
    desk.x.click(box.x + box.w * 0.73, box.y + box.h - 22)  # 确定, on the right of the bottom row
    c.wait(lambda: not history(p), "its 确定 clears the history")

    # --- a page's process dies with its alert() open -------------------------
    page = page_process(p)
    count_clicks(p)
    win = desk.x.window(win.id)
    spot = (win.x + 40, win.y + win.h - 40)  # away from where the engine draws the dialog's box
    desk.wait_until(lambda: near(desk.x.pixel(*spot), BLUE), what="the page on screen")
    # The page waits in its alert(), so only the screen tells: the engine dims the page under it.
    p.eval(address, "setTimeout(() => alert('来自网页'), 0), 1")
    desk.wait_until(lambda: not near(desk.x.pixel(*spot), BLUE), what="the alert over the page")
    kill(p, [page])
    c.wait(lambda: page_is_fresh(p), "the page loads again by itself", 30)
    count_clicks(p)
    c.wait(lambda: near(desk.x.pixel(*spot), BLUE), "the new page shows undimmed", 10)
    click_page(win)
    c.wait(lambda: clicks(p) == 1, "the first click reaches the new page: no dialog of the dead page over it", 5)

    c.check("Failed" not in p.stderr_text(), "the program reported no failure")

sys.exit(c.done())
