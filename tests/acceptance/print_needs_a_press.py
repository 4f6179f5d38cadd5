#!/usr/bin/env python3
"""A page opens the print dialog only when the user pressed in it, one dialog
per press: a page that calls print() over and over with nobody touching it
shows no dialog; a click on its print button shows one; once the user cancels
it, the page's further calls bring none back."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_in_content, open_from_launcher  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("print.html")


def dialogs():
    return desk.x.windows("^(Print|打印)$", visible_only=True)


with desk.Program() as p:
    p.wait_launcher()
    window = open_from_launcher(p, address, "打印网页")
    p.eval(address, "setInterval(() => window.print(), 200); true")
    c.check(desk.stays(lambda: not dialogs(), 3), "print() called by the page itself shows no dialog")

    click_in_content(p, address, window, "#print")
    shown = c.wait(dialogs, "a click on the page's print button shows the print dialog")
    if shown:
        desk.x.activate(shown[0].id)
        desk.x.key("Escape")
        desk.wait_until(lambda: not dialogs(), what="the dialog to close")
    c.check(desk.stays(lambda: not dialogs(), 3), "once cancelled, the page's further calls bring no dialog back")
    c.check(p.running(), "the program still runs")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
