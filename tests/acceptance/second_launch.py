#!/usr/bin/env python3
"""Starting the program again while it runs: the new launch ends with status 0
and hands over to the running one, which brings a hidden browser window back
(leaving the launcher as it was) or, with no browser window, shows the
launcher closed before. Arguments of the new launch change nothing."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))


def launcher_shown():
    return bool(desk.x.windows("^Wispane$", visible_only=True))


def close_launcher():
    """Alt+F4 on the launcher, the window manager's close."""
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher")[0]
    desk.x.close(launcher.id)
    desk.wait_until(lambda: not launcher_shown(), what="the launcher to be closed")


def launch_again(*args):
    second = desk.Program(args=list(args)).start()
    status = second.wait_exit(60)
    if status != 0:
        desk.log(f"--- second launch's stderr ---\n{second.stderr_text()}")
    return status


with desk.Program() as p:
    p.wait_launcher()
    close_launcher()
    c.equal(launch_again(), 0, "a second launch ends with status 0")
    c.wait(lambda: launcher_shown(), "with no browser window it shows the closed launcher")

    close_launcher()
    _, win = p.open_window(srv.url("named.html?back"), "页面 back")
    desk.tray.activate("隐藏全部窗口")
    desk.wait_until(lambda: not desk.x.window(win.id).visible, what="the window to hide")
    c.equal(launch_again(srv.url("named.html?argument")), 0, "a second launch with an address ends with status 0")
    c.wait(lambda: desk.x.window(win.id).visible, "it brings the hidden browser window back")
    c.check(desk.stays(lambda: not launcher_shown(), 1.0), "the launcher stays closed")
    c.check([r["id"] for r in p.window_state()["windows"]] == [1] and not desk.x.windows("^页面 argument$"),
            "the address given to the second launch opened nothing")
    c.check(p.running(), "the first program runs on")

sys.exit(c.done())
