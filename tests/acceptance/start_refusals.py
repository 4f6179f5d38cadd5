#!/usr/bin/env python3
"""Launches that must not run the program: without a display the program says
why it could not start ("Wispane启动失败: …") and exits non-zero; without a
session bus a second launch on the same data folder cannot reach the first one,
says so on stderr, exits with 1 and changes no file, while the first runs on;
once the first has ended the next launch runs."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
# A socket that is not there, in a folder that is: the engine lets the D-Bus
# proxy of its sandbox write to the socket's folder, and as root in "/" it
# would leave an empty /.flatpak-info behind (its sandbox's mark), which then
# turns the sandbox off for every later start on the machine.
NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(os.environ["XDG_RUNTIME_DIR"], "no-bus")}


def snapshot(*folders):
    """Every file under the folders with its size, change time and bytes' hash."""
    seen = {}
    for folder in folders:
        for dirpath, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(dirpath, name)
                try:
                    st = os.stat(path)
                    with open(path, "rb") as f:
                        seen[path] = (st.st_size, st.st_mtime_ns, hash(f.read()))
                except OSError:
                    pass
    return seen


def only_line(program, needle):
    lines = [line for line in program.stderr_text().splitlines() if needle in line]
    return lines[0] if len(lines) == 1 else lines


# --- no display -----------------------------------------------------------------
display = os.environ["DISPLAY"]
for case, value, reason in [("unset", None, "没有可用的显示器连接（未设置 DISPLAY 或 WAYLAND_DISPLAY）"),
                            ("unreachable", ":987", "没有可用的显示器连接（无法打开 :987）")]:
    p = desk.Program()
    p.env.pop("WAYLAND_DISPLAY", None)
    if value is None:
        p.env.pop("DISPLAY")
    else:
        p.env["DISPLAY"] = value
    with p:
        status = p.wait_exit(30)
        c.check(status not in (0, None), f"without a display ({case}) the program exits non-zero (status {status})")
        c.equal(only_line(p, "启动失败"), "Wispane启动失败: " + reason, f"the failure line ({case})")
        c.check(not os.path.exists(p.data_dir), f"nothing was written into the data folder ({case})")
c.check(os.environ["DISPLAY"] == display, "the desktop's display is untouched")

# --- no session bus: one program per data folder ---------------------------------
data_home = os.environ["XDG_DATA_HOME"]
watched = [data_home, os.environ["XDG_CONFIG_HOME"]]
with desk.Program(env=NO_BUS) as first:
    first.wait_launcher()
    desk.wait_until(lambda: first.app_data(), what="the first program's app-data.json")
    launchers = len(desk.x.windows("^Wispane$"))
    before = snapshot(*watched)
    with desk.Program(env=NO_BUS) as second:
        status = second.wait_exit(60)
        c.equal(status, 1, "a second launch without a session bus exits with 1")
        line = only_line(second, "已在运行")
        c.equal(line, "Wispane 已在运行：另一个实例正在使用数据目录 " + first.data_dir +
                "，且无法通过会话总线把本次启动交给它；本次启动已退出", "it says why on stderr")
    c.check(snapshot(*watched) == before, "the second launch changed no file of the data and config folders")
    c.equal(len(desk.x.windows("^Wispane$")), launchers, "it made no window")
    c.check(first.running(), "the first program runs on")
    c.equal(first.invoke(desk.LAUNCHER, "get_runtime_info", {})["platform"], "linux", "and answers its pages")

# The lock goes with the program that held it.
with desk.Program(env=NO_BUS) as third:
    third.wait_launcher()
    c.check(third.running(), "after the first program ended, the next launch runs")

sys.exit(c.done())
