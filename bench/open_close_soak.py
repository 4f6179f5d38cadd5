"""What one browser window leaves behind in the program once it is closed: the
real program on a private desktop opens a browser window from the launcher,
waits until its page has loaded (the visit is in the history), and closes it
again, many times over. Every 50 cycles it prints the UI process's resident
memory, the whole program's proportional set size (the UI process, the
engine's web and network processes and the sandbox's own processes around
them) and the anonymous part of it, open file descriptors, threads and child
processes. Not a test: it fails nothing. On a machine where other programs
start and stop web processes, the whole program's PSS jumps with their share
of the engine's library pages; its anonymous part (what the program's
processes allocated themselves) does not.

    tests/integration/with-desktop python3 bench/open_close_soak.py build/wispane [cycles]
        [--every N] [--no-inspector [--paste] [--close-request]] [--same-address] [--busy]
        [--env NAME=VALUE ...]

With the remote inspector (the default) a cycle is driven as the launcher page
drives it (open_browser, then close_browser_window). With --no-inspector the
program runs without WEBKIT_INSPECTOR_HTTP_SERVER, since the inspector holds
things of its own, and a cycle is driven as a user drives it: Ctrl+K in the
launcher, the address typed (or, with --paste, pasted) and Enter, then the
window manager's close on the new window (Alt+F4 on it, or with
--close-request the close a task bar asks the window manager for); the visit
and the close are read from the program's files. The engine's UI process keeps a few hundred bytes
for every key pressed in any web view, so a typed address adds some 15 KiB a
cycle that --paste leaves out.

The page of each cycle has an address of its own, so every cycle adds one
history entry, as a user visiting different pages does; with --same-address
every cycle visits one address and the history keeps one entry. The figures
to watch are the growth per cycle from cycle 100 on, fitted to a reading
every 10 cycles: the first cycles also fill caches that are made once (the
web process of remote pages, fonts, the engine's own pools, the kept views of
the program's own pages).
"""
import argparse
import collections
import functools
import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "acceptance"))
sys.path.insert(0, HERE)
import desk  # noqa: E402
from launcher_bookmarks import descendants  # noqa: E402
from product_bench import pss_kib, process_kind  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>soak</title></head>
<body><h1>soak</h1><p>A page with a little text, a script and a style.</p>
<style>h1 { color: #345; }</style><script>document.body.dataset.ready = '1';</script></body></html>
"""
# The growth is read from this cycle on.
STEADY_FROM = 100
# Descriptors and threads are read for what stays from this cycle on.
FLAT_FROM = 50
# Cycles between the readings the growth is fitted to. The web process of the
# program's own pages rises and falls by several MiB as its engine collects
# garbage, so two readings alone can show almost any slope.
FIT_EVERY = 10


def slope(points):
    """The least-squares growth per cycle of (cycle, value) points."""
    n = len(points)
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / spread if spread else 0.0


def status_field(pid, name):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def fd_kinds(pid):
    """The UI process's descriptors by kind: "socket", "pipe", "anon_inode:[eventfd]", a file's folder."""
    kinds = collections.Counter()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        kinds[re.sub(r":\[\d+\]$", "", target) if not target.startswith("/") else os.path.dirname(target)] += 1
    return kinds


def thread_names(pid):
    names = collections.Counter()
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                names[f.read().strip()] += 1
        except OSError:
            pass
    return names


def busy_cores():
    """One spinning process per core, as other programs keeping the machine busy."""
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() or 1)]


def sample(pid):
    children = descendants(pid)
    kinds = {}
    for child in children:
        kind = process_kind(child)
        kinds[kind] = kinds.get(kind, 0) + pss_kib(child)
    return {
        "rss": status_field(pid, "VmRSS"),
        "pss": pss_kib(pid) + sum(kinds.values()),
        # What the processes allocated themselves, not the library pages whose
        # share moves as other programs map them too.
        "anon": pss_kib(pid, "Pss_Anon") + sum(pss_kib(child, "Pss_Anon") for child in children),
        "kinds": kinds,
        "fds": len(os.listdir(f"/proc/{pid}/fd")),
        "fd_kinds": fd_kinds(pid),
        "threads": status_field(pid, "Threads"),
        "thread_names": thread_names(pid),
        "children": len(children),
    }


def settled(pid, seconds=1.0):
    # Closing a window frees part of its memory a moment later (the engine's
    # own timers); read once the figures stop moving.
    last = sample(pid)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        time.sleep(seconds)
        now = sample(pid)
        if (abs(now["rss"] - last["rss"]) < 256 and abs(now["pss"] - last["pss"]) < 512
                and now["children"] == last["children"]):
            return now
        last = now
    return last


def cycle_by_commands(program, address):
    before = visit_time(program, address)
    opened = program.invoke(desk.LAUNCHER, "open_browser", {"url": address}, timeout=60)
    desk.wait_until(lambda: visit_time(program, address) > before, 60, f"the visit to {address}", step=0.05)
    program.invoke(desk.LAUNCHER, "close_browser_window", {"browserId": opened["browserId"]}, timeout=60)
    desk.wait_until(lambda: not program.invoke(desk.LAUNCHER, "list_browser_windows", {}), 60,
                    "the browser window to close", step=0.05)


def visit_time(program, address):
    """When the history last saw the address (0: never)."""
    return max((entry.get("visitedAt", 0) for entry in (program.app_data() or {}).get("history", [])
                if entry.get("url") == address), default=0)


def put_on_clipboard(text):
    # xclip stays behind to offer the text until something else takes the clipboard.
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text, text=True, check=True, timeout=15)


def close_by_request(window_id):
    """The window manager's close asked for as a pager or task bar asks for it
    (_NET_CLOSE_WINDOW): the window need not be active first, which it can
    take long to become on a busy machine."""
    desk._run("wmctrl", "-i", "-c", f"0x{window_id:x}", check=True)


def cycle_by_keys(program, launcher, address, paste=False, close=None):
    # The launcher may still be starting: a first address that goes nowhere is typed again.
    before = visit_time(program, address)
    for attempt in range(3):
        try:
            desk.x.activate(launcher.id)
            desk.x.key("ctrl+k")
            desk.x.key("ctrl+a")  # the field keeps the last address
            if paste:
                put_on_clipboard(address)
                desk.x.key("ctrl+v")
            else:
                desk.x.type(address, delay_ms=4)
            desk.x.key("Return")
            desk.wait_until(lambda: visit_time(program, address) > before, 20 if attempt < 2 else 60,
                            f"the visit to {address}", step=0.05)
            break
        except desk.Timeout:
            if attempt == 2:
                raise
    desk.wait_until(lambda: desk.x.windows("^soak$", visible_only=True), 60, "the browser window")
    # A close pressed while the window manager still hands the focus around
    # can miss the window: pressed again. An address typed again above may
    # have opened a second window: each is closed.
    for attempt in range(3):
        try:
            for window in desk.x.windows("^soak$", visible_only=True):
                (close or desk.x.close)(window.id)
            desk.wait_until(lambda: not desk.x.windows("^soak$") and not (program.window_state() or {}).get("windows"),
                            20 if attempt < 2 else 60, "the browser window to close", step=0.05)
            break
        except desk.Timeout:
            if attempt == 2:
                raise


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary")
    ap.add_argument("cycles", type=int, nargs="?", default=300)
    ap.add_argument("--every", type=int, default=50, help="cycles between readings")
    ap.add_argument("--no-inspector", action="store_true", help="run without the remote inspector, driven by keys")
    ap.add_argument("--paste", action="store_true",
                    help="without the inspector, paste each address instead of typing it: the engine's UI process "
                         "keeps a few hundred bytes for every key pressed in any web view, which this leaves out")
    ap.add_argument("--same-address", action="store_true",
                    help="visit one address in every cycle, so that the history does not grow")
    ap.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program")
    ap.add_argument("--close-request", action="store_true",
                    help="without the inspector, close each window by the window manager's close request "
                         "(wmctrl -c) instead of activating it and pressing Alt+F4")
    ap.add_argument("--busy", action="store_true", help="keep every core busy with a spinning process meanwhile")
    args = ap.parse_args()
    if (args.paste or args.close_request) and not args.no_inspector:
        ap.error("--paste and --close-request drive the program as a user does, which only --no-inspector does")
    binary = os.path.abspath(args.binary)
    pages = tempfile.mkdtemp(prefix="wispane-soak-", dir=desk.desktop_root())
    with open(os.path.join(pages, "page.html"), "w", encoding="utf-8") as f:
        f.write(PAGE)
    server = desk.PageServer(pages)
    program = desk.Program(binary=binary, env=dict(kv.split("=", 1) for kv in args.env))
    if args.no_inspector:
        del program.env["WEBKIT_INSPECTOR_HTTP_SERVER"]
    spinners = busy_cores() if args.busy else []
    with program:
        if args.no_inspector:
            launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), 120,
                                       "the launcher window")[0]
            run_cycle = functools.partial(cycle_by_keys, program, launcher, paste=args.paste,
                                          close=close_by_request if args.close_request else None)
        else:
            program.wait_launcher(timeout=120)
            run_cycle = functools.partial(cycle_by_commands, program)
        readings = [(0, settled(program.pid))]
        print(f"{'cycle':>5} {'UI RSS MiB':>10} {'PSS MiB':>8} {'anon MiB':>8} {'fds':>5} {'threads':>7} "
              f"{'children':>8}  PSS by kind (MiB)", flush=True)

        def show(n, s):
            kinds = ", ".join(f"{k} {v / 1024:.1f}" for k, v in sorted(s["kinds"].items()))
            print(f"{n:>5} {s['rss'] / 1024:>10.1f} {s['pss'] / 1024:>8.1f} {s['anon'] / 1024:>8.1f} {s['fds']:>5} "
                  f"{s['threads']:>7} {s['children']:>8}  {kinds}", flush=True)

        show(*readings[0])
        started = time.monotonic()
        for n in range(1, args.cycles + 1):
            run_cycle(server.url("page.html" if args.same_address else f"page.html?cycle={n}"))
            shown = n % args.every == 0 or n == args.cycles
            if shown or n % FIT_EVERY == 0:
                readings.append((n, settled(program.pid)))
            if shown:
                show(*readings[-1])
        elapsed = time.monotonic() - started
    for spinner in spinners:
        spinner.kill()
        spinner.wait()
    server.close()
    steady = [r for r in readings if r[0] >= min(STEADY_FROM, args.cycles // 3)]
    last = readings[-1]
    if len(steady) > 1:
        def fitted(key):
            return slope([(n, s[key]) for n, s in steady])

        print(f"growth from cycle {steady[0][0]} to {last[0]}, fitted to {len(steady)} readings: UI RSS "
              f"{fitted('rss'):.1f} KiB per cycle, whole program PSS {fitted('pss'):.1f} KiB per cycle, of it "
              f"anonymous {fitted('anon'):.1f} KiB per cycle")
    total = (last[1]["rss"] - readings[0][1]["rss"]) / 1024
    print(f"over {last[0]} cycles: UI RSS {total:+.1f} MiB, PSS {(last[1]['pss'] - readings[0][1]['pss']) / 1024:+.1f} MiB, "
          f"fds {last[1]['fds'] - readings[0][1]['fds']:+d}, "
          f"threads {last[1]['threads'] - readings[0][1]['threads']:+d}, "
          f"children {last[1]['children'] - readings[0][1]['children']:+d}; {elapsed / max(last[0], 1):.2f} s per cycle"
          f" ({'without' if args.no_inspector else 'with'} the inspector)")
    # What a closed window may leave behind for good: descriptors and threads
    # once the first windows have filled what is made once.
    settled_from = [r for r in readings if r[0] >= min(FLAT_FROM, args.cycles // 3)]
    if len(settled_from) > 1:
        first, end = settled_from[0][1], settled_from[-1][1]
        for key, names in (("fds", "fd_kinds"), ("threads", "thread_names")):
            values = [s[key] for _, s in settled_from]
            grown = ", ".join(f"{name} {count:+d}" for name, count in
                              sorted((end[names] - first[names]).items()) if count) or "nothing"
            print(f"{key} from cycle {settled_from[0][0]} to {settled_from[-1][0]}: {first[key]} -> {end[key]} "
                  f"(range {max(values) - min(values)}); grown: {grown}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
