#!/usr/bin/env python3
"""A page shows the print dialog when the user asked for it: a page the user
opened that prints itself as it opens shows it once; a click on a page's
print button shows it, also when the page prints 12 s after the click. A page
that calls print() again and again cannot keep the user in the dialog: once
the user closed one, the page's further calls bring none back until the user
presses in the page again. The page the program loads again by itself after
its process ended is no page the user opened: it shows no dialog by itself."""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_in_content, close_toolbar_menu, toolbar, type_address  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
on_load = srv.url("print_on_load.html")
later = srv.url("print.html")


def dialogs():
    return desk.x.windows("^(Print|打印)$", visible_only=True)


def close_dialog(shown):
    desk.x.activate(shown[0].id)
    desk.x.key("Escape")
    desk.wait_until(lambda: not dialogs(), what="the dialog to close")


def calls():
    return int(p.eval(on_load, "document.body.dataset.calls || 0"))


with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher")[0]
    type_address(p, desk.LAUNCHER, launcher, "#address-input", on_load)
    # The page's print() holds its script until the dialog closes.
    shown = c.wait(dialogs, "a page the user opened that prints itself as it opens shows the print dialog", 40)
    if shown:
        close_dialog(shown)
    window = desk.wait_until(lambda: desk.x.windows("^自己打印$", visible_only=True), 40, "the page's window")[0]
    seen = calls()
    c.wait(lambda: calls() >= seen + 5, "the page goes on calling print()")
    c.check(desk.stays(lambda: not dialogs(), 2), "and once the user closed the dialog, none comes back")

    click_in_content(p, on_load, window, "#print")
    shown = c.wait(dialogs, "a click in the page shows the dialog again")
    if shown:
        close_dialog(shown)
    seen = calls()
    c.wait(lambda: calls() >= seen + 5, "the page goes on calling print()")
    c.check(desk.stays(lambda: not dialogs(), 2), "and no dialog comes back after it either")

    # Its process ends: the program loads the page again by itself, which is no
    # load of the user's, so the page printing itself as it opens shows nothing.
    p.eval(on_load, "window.__marked = true; 0")
    processes = p.web_processes()
    own = min(processes, key=processes.get)  # the launcher's, the first to start
    for pid in processes:
        if pid != own:
            os.kill(pid, signal.SIGKILL)
    c.wait(lambda: p.eval(on_load, "window.__marked === undefined && Number(document.body.dataset.calls || 0) >= 5",
                          timeout=5), "the page loaded again by itself goes on calling print()", 40)
    c.check(desk.stays(lambda: not dialogs(), 2), "and shows no print dialog")

    type_address(p, toolbar(1), window, "#toolbar-address", later)
    close_toolbar_menu(p, toolbar(1), window)
    desk.wait_until(lambda: p.eval(later, "document.readyState") == "complete", 40, "the second page")
    window = desk.wait_until(lambda: desk.x.windows("^打印网页$", visible_only=True), 40, "its window")[0]
    # The one dialog this page the user opened may show by itself goes first.
    p.eval(later, "setTimeout(() => window.print(), 0); true")
    shown = c.wait(dialogs, "another page the user opened may print once by itself")
    if shown:
        close_dialog(shown)
    click_in_content(p, later, window, "#later")
    clicked = time.monotonic()
    shown = c.wait(dialogs, "print() 12 s after the click on the page's button shows the dialog", 12 + 60)
    c.check(time.monotonic() - clicked >= 11, "the dialog came with the page's late print()")
    if shown:
        close_dialog(shown)
    c.check(p.running(), "the program still runs")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
