"""What one browser window leaves behind in the program once it is closed: the
real program on a private desktop opens a browser window from the launcher (as
the launcher page calls open_browser), waits until its page has loaded (the
visit is in the history), and closes it again (close_browser_window), many
times over. Every 25 cycles it prints the UI process's resident memory, open
file descriptors, threads and child processes. Not a test: it fails nothing.

    tests/integration/with-desktop python3 bench/open_close_soak.py build/wispane [cycles]

The page of each cycle has an address of its own, so every cycle adds one
history entry, as a user visiting different pages does. The figure to watch is
the growth per cycle after the first 25 cycles: the first ones also fill
caches that are made once (the web process of remote pages, fonts, the
engine's own pools).
"""
import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "acceptance"))
import desk  # noqa: E402
from launcher_bookmarks import descendants  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>soak</title></head>
<body><h1>soak</h1><p>A page with a little text, a script and a style.</p>
<style>h1 { color: #345; }</style><script>document.body.dataset.ready = '1';</script></body></html>
"""


def status_field(pid, name):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def sample(pid):
    return {
        "rss": status_field(pid, "VmRSS"),
        "fds": len(os.listdir(f"/proc/{pid}/fd")),
        "threads": status_field(pid, "Threads"),
        "children": len(descendants(pid)),
    }


def settled(pid, seconds=1.0):
    # Closing a window frees part of its memory a moment later (the engine's
    # own timers); read once the figure stops moving.
    last = sample(pid)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        time.sleep(seconds)
        now = sample(pid)
        if abs(now["rss"] - last["rss"]) < 256 and now["children"] == last["children"]:
            return now
        last = now
    return last


def history_urls(program):
    return {entry.get("url") for entry in program.invoke(desk.LAUNCHER, "list_history", {}) or []}


def cycle(program, address):
    opened = program.invoke(desk.LAUNCHER, "open_browser", {"url": address}, timeout=60)
    desk.wait_until(lambda: address in history_urls(program), 60, f"the visit to {address}", step=0.05)
    program.invoke(desk.LAUNCHER, "close_browser_window", {"browserId": opened["browserId"]}, timeout=60)
    desk.wait_until(lambda: not program.invoke(desk.LAUNCHER, "list_browser_windows", {}), 60,
                    "the browser window to close", step=0.05)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    cycles = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    pages = tempfile.mkdtemp(prefix="wispane-soak-", dir=desk.desktop_root())
    with open(os.path.join(pages, "page.html"), "w", encoding="utf-8") as f:
        f.write(PAGE)
    server = desk.PageServer(pages)
    program = desk.Program(binary=binary)
    with program:
        program.wait_launcher(timeout=120)
        readings = [(0, settled(program.pid))]
        print(f"{'cycle':>5} {'RSS MiB':>8} {'fds':>5} {'threads':>7} {'children':>8}", flush=True)

        def show(n, s):
            print(f"{n:>5} {s['rss'] / 1024:>8.1f} {s['fds']:>5} {s['threads']:>7} {s['children']:>8}", flush=True)

        show(*readings[0])
        started = time.monotonic()
        for n in range(1, cycles + 1):
            cycle(program, server.url(f"page.html?cycle={n}"))
            if n % 25 == 0 or n == cycles:
                readings.append((n, settled(program.pid)))
                show(*readings[-1])
        elapsed = time.monotonic() - started
    server.close()
    first = next((r for r in readings if r[0] >= 25), readings[0])
    last = readings[-1]
    if last[0] > first[0]:
        per_cycle = (last[1]["rss"] - first[1]["rss"]) / (last[0] - first[0])
        print(f"growth after cycle {first[0]}: {per_cycle:.0f} KiB per cycle")
    total = (last[1]["rss"] - readings[0][1]["rss"]) / 1024
    print(f"over {last[0]} cycles: RSS {total:+.1f} MiB, fds {last[1]['fds'] - readings[0][1]['fds']:+d}, "
          f"threads {last[1]['threads'] - readings[0][1]['threads']:+d}, "
          f"children {last[1]['children'] - readings[0][1]['children']:+d}; {elapsed / max(last[0], 1):.2f} s per cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
