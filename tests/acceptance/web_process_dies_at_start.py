#!/usr/bin/env python3
"""A web process that dies at once, before it has told the engine who it is,
does not take the user's session away. The engine ends the whole program then
(it aborts), so the program's supervisor starts it again: twelve starts of a
program with one saved window, each with the first web process SIGKILLed 0, 5,
10, 20 or 30 ms after it shows, every one ends with the launcher answering and
listing the window, which is on screen again, about as soon as after a plain
start; a program started again says so in one line. A second launch after it hands over to it, and an end asked with
SIGTERM is passed on, not answered with a new start."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("titled.html")
TITLE = "第一页"
KILLER = os.environ["WISPANE_KILL_FIRST_WEB_PROCESS"]
DELAYS_MS = (0, 5, 10, 20, 30)
STARTS = 12


def program_processes(p):
    """The pids of the supervisor's children: the program's own process."""
    found = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == p.pid and fields[0] != "Z":
            found.add(int(entry))
    return found


def lists_window(p):
    return TITLE in p.eval(desk.LAUNCHER, "document.querySelector('#window-list').innerText", timeout=5)


def window_shown():
    return desk.x.windows("^" + TITLE + "$", visible_only=True)


# --- a session with one window, saved -----------------------------------------
with desk.Program() as p:
    p.wait_launcher()
    p.open_window(address, TITLE)
    desk.wait_until(lambda: any(r.get("url") == address for r in (p.window_state() or {}).get("windows", [])),
                    what="the window to be saved")


def until_back(p):
    """Waits until the launcher answers and the saved window is on screen again;
    answers the time it took."""
    began = time.monotonic()
    p.wait_launcher(120)
    desk.wait_until(window_shown, 60, "the saved window on screen")
    return time.monotonic() - began


# --- a plain start of that session, for how long a start takes now -----------
with desk.Program() as p:
    plain_start = until_back(p)

# --- twelve starts, the first web process killed at once ----------------------
outcomes = []
for start in range(STARTS):
    delay = DELAYS_MS[start % len(DELAYS_MS)]
    what = f"start {start + 1} (kill {delay} ms after it shows)"
    p = desk.Program().start()
    killer = subprocess.run([KILLER, str(p.pid), str(delay), str(60 * desk.TIMEOUT_SCALE)],
                            capture_output=True, text=True)
    killed_at = time.monotonic()
    if not c.check(killer.returncode == 0, f"{what}: the first web process was found and killed"):
        p.stop()
        continue
    try:
        until_back(p)
        back_after = time.monotonic() - killed_at
        # Settled: the program that answers is the one that stays.
        first = program_processes(p)
        settled = desk.stays(lambda: program_processes(p) == first and len(first) == 1, 2, step=0.2)
        c.check(settled, f"{what}: one program runs on")
        c.wait(lambda: lists_window(p), f"{what}: the launcher answers and lists the window", 30)
    except (desk.Timeout, desk.PageError, LookupError, OSError) as error:
        c.check(False, f"{what}: the launcher answers and lists the window ({error})")
        desk.log(p.stderr_text())
        p.stop()
        continue
    err = p.stderr_text()
    restarted = err.count("PROGRAM_RESTARTED")
    c.check(restarted <= 1 and "PROGRAM_NOT_RESTARTED" not in err, f"{what}: started again at most once")
    if restarted:
        c.check("PROGRAM_RESTARTED signal=SIGTRAP" in err and "readPIDFromPeer" in err,
                f"{what}: the line names the engine's abort")
    outcomes.append((delay, bool(restarted), round(back_after, 1), killer.stdout.strip()))

    if start == STARTS - 1:
        running = program_processes(p)
        second = desk.Program().start()
        c.equal(second.wait_exit(30), 0, "a second launch after it hands over and ends")
        c.check(program_processes(p) == running and p.running(), "the running program stays the one instance")
        c.equal(p.stop(), 0, "SIGTERM reaches it: it quits as the tray's quit does")
        c.equal(p.stderr_text().count("PROGRAM_RESTARTED"), restarted, "an asked end is no crash")
    else:
        p.stop()

desk.log(f"a plain start took {plain_start:.1f} s; delay ms, started again, seconds until back, killed: "
         + repr(outcomes))
# Started again at once, it takes what a start takes, plus the engine's abort.
slow = [o for o in outcomes if o[1] and o[2] > 2 * plain_start + 5]
c.check(not slow, f"a program started again is back about as fast as a plain start ({slow})")

sys.exit(c.done())
