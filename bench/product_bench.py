#!/usr/bin/env python3
"""The product benchmark: the real wispane binary beside the programs a user
would pick instead (MiniBrowser, the bare WebKitGTK browser, and Chromium in
--app mode), all on one private Xvfb desktop, the same small page served on
127.0.0.1, windows at 640 x 480.

It runs the README's build first (scripts/setup-deps, then scripts/configure-build
build), installs the peers (bench/setup-bench-deps) and then measures in turns
(wispane, MiniBrowser, Chromium, wispane, ...) so that a drift of the shared
machine hits all of them alike. Every figure is the median of its runs with the
spread (min-max) beside it. What it measures:

  - idle CPU of the whole process tree (launcher + 5 windows), after a settle,
    over at least 60 s;
  - PSS of the whole process tree (the sum of Pss in /proc/*/smaps_rollup), after a settle;
  - PSS per extra window, and how PSS and start time grow with 0, 1, 3, 5 restored windows;
  - start -> launcher page loaded, start -> first of 5 restored pages loaded;
  - PSS per web process, and idle CPU per process kind;
  - the command round trip (1000 sequential calls from the launcher page, mean and p99);
  - app-data.json load at 1x, 10x and 100x the seeded data (bench/storage_bench).

The 5-window rows are measured with all five windows on one site and on five
sites (servers on 127.0.0.1 ... 127.0.0.5). Each figure is printed beside its
goal and whether the median meets it:

  - PSS, launcher + 5 windows: at most 0.9x Chromium --app;
  - idle CPU, launcher + 5 windows: at most 1.0x Chromium --app;
  - start -> launcher loaded: at most 1.0x MiniBrowser's start -> page;
  - start -> first of 5 restored pages loaded: at most 0.9x MiniBrowser;
  - PSS per extra window (1 -> 5 windows): at most 20 MiB.

usage: bench/product_bench.py [--runs N] [--settle S] [--idle S] [--skip-build]
                              [--programs wispane,minibrowser,chromium] [--quick]
                              [--out DIR] [--wispane-env NAME=VALUE ...] [--hide-mode none|leave]
"""
import argparse
import functools
import http.server
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "acceptance"))

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--window-size=640,480"]
IDENTIFIER = "com.maruvo.wispane"
LAUNCHER_URL = "wispane://localhost/index.html"
# How long a start is left alone before the launcher's load time is read.
LAUNCHER_QUIET_S = 8.0
CLK_TCK = os.sysconf("SC_CLK_TCK")
# The idle window: the kernel counts CPU time in ticks of 1/CLK_TCK s, so over
# 10 s one stray tick of one process reads as 0.1 % of a core, which is more
# than a whole idle program here. Over 60 s a tick is 0.017 %.
MIN_IDLE_S = 60.0
PER_EXTRA_WINDOW_GOAL_MIB = 20
WIDTH, HEIGHT = 640, 480


# --- the page servers ---------------------------------------------------------

class PageServer:
    """The bench page on one loopback address; notes when each page reports its load."""

    def __init__(self, host):
        self.loaded = []  # (time.time(), query)
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **kw):
                super().__init__(*a, directory=os.path.join(HERE, "product-page"), **kw)

            def do_GET(self):
                if self.path.startswith("/loaded"):
                    with server.lock:
                        server.loaded.append((time.time(), urllib.parse.urlsplit(self.path).query))
                    self.send_response(204)
                    self.end_headers()
                    return
                super().do_GET()

            def log_message(self, *a):
                pass

        self.httpd = http.server.ThreadingHTTPServer((host, 0), Handler)
        self.host = host
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, tag):
        return f"http://{self.host}:{self.port}/index.html?w={tag}"

    def loads_since(self, t0):
        with self.lock:
            return [(t, q) for t, q in self.loaded if t >= t0]


# --- process trees ------------------------------------------------------------

def _stat(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            text = f.read()
    except OSError:
        return None
    rest = text[text.rindex(")") + 2:].split()
    # rest[0] is the state (field 3); ppid is field 4, session field 6, utime 14, stime 15.
    return {"ppid": int(rest[1]), "sid": int(rest[3]), "cpu": int(rest[11]) + int(rest[12])}


def _comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def _cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode("utf-8", "replace")
    except OSError:
        return ""


def tree(roots):
    """Every live process under the roots: their descendants and whatever shares their sessions."""
    stats = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            s = _stat(int(name))
            if s:
                stats[int(name)] = s
    sids = {stats[r]["sid"] for r in roots if r in stats}
    members = {r for r in roots if r in stats}
    changed = True
    while changed:
        changed = False
        for pid, s in stats.items():
            if pid not in members and (s["ppid"] in members or s["sid"] in sids):
                members.add(pid)
                changed = True
    return members


def pss_kib(pid, field="Pss"):
    """The process's proportional set size, or another line of its
    smaps_rollup (Pss_Anon: the anonymous part of it)."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_ticks(pids):
    return sum((_stat(p) or {"cpu": 0})["cpu"] for p in pids)


def process_kind(pid):
    comm = _comm(pid)
    cmd = _cmdline(pid)
    # The engine's sandbox: bubblewrap around each web process and around its
    # D-Bus proxy (whose command lines name the process they start).
    if comm == "bwrap":
        return "bwrap"
    if "WebKitWebProces" in comm or "WebKitWebProcess" in cmd:
        return "web process"
    if "WebKitNetworkPr" in comm or "WebKitNetworkProcess" in cmd:
        return "network process"
    if "--type=renderer" in cmd:
        return "renderer"
    if "--type=" in cmd:
        return re.search(r"--type=([a-z-]+)", cmd).group(1)
    return comm


def idle_kinds(roots, per):
    """Names for the idle split: the started process is "ui"; of the engine's web
    processes the first one started is told apart, since in wispane that is the
    one that hosts the program's own pages (launcher, settings, toolbars,
    borders) while the later ones each show one web page."""
    kinds = {p["pid"]: p["kind"] for p in per}
    web = sorted(pid for pid, kind in kinds.items() if kind == "web process")
    if web:
        kinds[web[0]] = "first web process"
    for pid in roots:
        if pid in kinds:
            kinds[pid] = "ui"
    return kinds


# --- X windows ------------------------------------------------------------------

def x_windows(name):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
    return [w for w in out.stdout.split()]


def resize_windows(name):
    for w in x_windows(name):
        subprocess.run(["xdotool", "windowsize", w, str(WIDTH), str(HEIGHT)], capture_output=True)


# --- the programs ---------------------------------------------------------------

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Run:
    """One start of one program with some pages; stopped by stop()."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.procs = []
        self.t0 = None

    def roots(self):
        return [p.pid for p in self.procs if p.poll() is None]

    def stop(self):
        pids = tree(self.roots())
        for p in self.procs:
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except OSError:
                    pass
        deadline = time.time() + 10
        for p in self.procs:
            try:
                p.wait(max(0.1, deadline - time.time()))
            except subprocess.TimeoutExpired:
                pass
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        for p in self.procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                pass


WARMING = False  # while set, every start fills the template itself
CACHE_TEMPLATE = None  # caches every program shares: fonts, media plug-ins, shaders
SHARED_CACHES = ("fontconfig", "gstreamer-1.0", "mesa_shader_cache", "mesa_shader_cache_db")


def fresh_cache(path):
    """A cache folder of its own for one program start, holding only the shared
    caches of the template, so no start rebuilds the font or plug-in cache and
    none finds another's web cache."""
    if WARMING:
        return CACHE_TEMPLATE
    os.makedirs(path, exist_ok=True)
    if CACHE_TEMPLATE:
        for name in SHARED_CACHES:
            src = os.path.join(CACHE_TEMPLATE, name)
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(path, name), dirs_exist_ok=True)
    return path


def spawn(cmd, env, log):
    return subprocess.Popen(cmd, env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True)


def start_wispane(args, workdir, urls, seed_app_data, extra_env, binary=None):
    run = Run(workdir)
    data = os.path.join(workdir, "data")
    folder = os.path.join(data, IDENTIFIER)
    os.makedirs(folder, exist_ok=True)
    if seed_app_data:
        shutil.copy(seed_app_data, os.path.join(folder, "app-data.json"))
    records = [{"id": i + 1, "url": u, "x": 40 + 60 * i, "y": 40 + 40 * i, "width": WIDTH, "height": HEIGHT,
                "opacity": 1, "zoom": 1, "alwaysOnTop": True, "hideMode": args.hide_mode} for i, u in enumerate(urls)]
    with open(os.path.join(folder, "window-state.json"), "w") as f:
        json.dump({"version": 1, "windows": records}, f)
    run.inspector_port = free_port()
    env = dict(os.environ, XDG_DATA_HOME=data, XDG_CACHE_HOME=fresh_cache(os.path.join(workdir, "cache")),
               XDG_CONFIG_HOME=os.path.join(workdir, "config"),
               WEBKIT_INSPECTOR_HTTP_SERVER=f"127.0.0.1:{run.inspector_port}")
    env.update(extra_env)
    log = open(os.path.join(workdir, "wispane.log"), "w")
    run.t0 = time.time()
    run.procs.append(spawn([binary or args.wispane], env, log))
    return run


def start_minibrowser(args, workdir, urls, shared):
    run = Run(workdir)
    log = open(os.path.join(workdir, "minibrowser.log"), "w")
    base = dict(os.environ)
    run.t0 = time.time()
    groups = [urls] if shared else [[u] for u in urls]
    for i, group in enumerate(groups):
        env = dict(base, XDG_DATA_HOME=os.path.join(workdir, f"data{i}"),
                   XDG_CACHE_HOME=fresh_cache(os.path.join(workdir, f"cache{i}")))
        run.procs.append(spawn([MINIBROWSER] + group, env, log))
    return run


def start_chromium(args, workdir, urls):
    run = Run(workdir)
    log = open(os.path.join(workdir, "chromium.log"), "w")
    profile = os.path.join(workdir, "profile")
    cmd = [CHROMIUM] + CHROMIUM_FLAGS + [f"--user-data-dir={profile}"]
    run.t0 = time.time()
    env = dict(os.environ, XDG_CACHE_HOME=fresh_cache(os.path.join(workdir, "cache")))
    run.procs.append(spawn(cmd + [f"--app={urls[0]}"], env, log))
    # Later launches hand their window over to the first process and end.
    if len(urls) > 1:
        deadline = time.time() + 20
        while not os.path.exists(os.path.join(profile, "SingletonSocket")) and time.time() < deadline:
            time.sleep(0.01)
        for u in urls[1:]:
            helper = spawn(cmd + [f"--app={u}"], env, log)
            helper.wait(30)
    return run


# --- one measured start -----------------------------------------------------------

def wait_loads(servers, t0, count, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        loads = sorted(l for s in servers for l in s.loads_since(t0))
        if len(loads) >= count:
            return loads
        time.sleep(0.01)
    return sorted(l for s in servers for l in s.loads_since(t0))


def launcher_loaded_ms(run, timeout=30, quiet=LAUNCHER_QUIET_S):
    """start -> the launcher's load event, read from the page's own timing.

    Nothing asks the program anything during the first `quiet` seconds: the
    inspector's server and a session on the page work in the program's own
    processes, and asking every 0.1 s while it starts made the start it measured
    ~1 s slower (5 interleaved starts each, load ~20: 5.2 s polled, 4.2 s asked
    after the fact). The page keeps its timing, so reading it late loses nothing;
    a launcher not loaded by then is asked again every 2 s."""
    import inspector
    time.sleep(max(0.0, run.t0 + quiet - time.time()))
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            for path, _title, url in inspector.targets(run.inspector_port):
                if url == LAUNCHER_URL:
                    page = inspector.Page(run.inspector_port, path)
                    end = page.evaluate("performance.timing.loadEventEnd")
                    page.close()
                    if end:
                        return end - run.t0 * 1000.0
        except (OSError, ConnectionError, TimeoutError, RuntimeError, inspector.EvalError):
            pass
        time.sleep(2.0)
    return None


def round_trip(run, calls, attempts=3):
    """The timed calls from the launcher page. A session the engine closes
    (it now and then closes one it has just opened) is opened again and the
    calls made again from the start."""
    import inspector
    script = """(async () => {
      const out = {};
      for (const [name, n] of %s) {
        const d = [];
        for (let i = 0; i < n; i++) {
          const t = performance.now();
          await window.__wispaneInvoke(name, {});
          d.push(performance.now() - t);
        }
        d.sort((a, b) => a - b);
        out[name] = {mean: d.reduce((a, b) => a + b, 0) / n, p99: d[Math.floor(n * 0.99) - 1], max: d[n - 1]};
      }
      return out;
    })()""" % json.dumps(calls)
    for attempt in range(attempts):
        page = None
        try:
            page = inspector.Page(run.inspector_port, inspector.wait_for_target(run.inspector_port, LAUNCHER_URL),
                                  timeout=120)
            return page.evaluate(script, timeout=120)
        except TimeoutError:
            raise
        except (OSError, ConnectionError):
            if attempt + 1 == attempts:
                raise
            time.sleep(0.3)
        finally:
            if page is not None:
                page.close()


def measure(args, program, urls, servers, tag, seed, extra_env, idle, rtt=False, settle=None):
    workdir = tempfile.mkdtemp(prefix=f"{program}-{tag}-", dir=args.out)
    if program == "wispane":
        run = start_wispane(args, workdir, urls, seed, extra_env)
    elif program == "wispane-before":
        run = start_wispane(args, workdir, urls, seed, extra_env, binary=args.before)
    elif program == "minibrowser":
        run = start_minibrowser(args, workdir, urls, shared=False)
    elif program == "minibrowser-shared":
        run = start_minibrowser(args, workdir, urls, shared=True)
    else:
        run = start_chromium(args, workdir, urls)
    result = {"program": program, "tag": tag, "windows": len(urls)}
    try:
        if urls:
            loads = wait_loads(servers, run.t0, len(urls), 60)
            result["first_ms"] = (loads[0][0] - run.t0) * 1000 if loads else None
            result["loaded"] = len(loads)
        if program.startswith("wispane"):
            result["launcher_ms"] = launcher_loaded_ms(run)
        if not program.startswith("wispane"):
            resize_windows("Bench page")
        time.sleep(args.settle if settle is None else settle)
        pids = tree(run.roots())
        per = []
        for pid in sorted(pids):
            per.append({"pid": pid, "kind": process_kind(pid), "pss": pss_kib(pid)})
        result["pss_kib"] = sum(p["pss"] for p in per)
        result["processes"] = per
        if idle:
            c0, w0 = {p: cpu_ticks([p]) for p in pids}, time.time()
            time.sleep(args.idle)
            pids2 = tree(run.roots())
            c1, w1 = {p: cpu_ticks([p]) for p in pids2}, time.time()
            # A process that came or went in the window would skew the sum; such
            # a window is reported as lost.
            if pids2 == pids:
                pct = {p: 100.0 * (c1[p] - c0[p]) / CLK_TCK / (w1 - w0) for p in pids}
                result["cpu_pct"] = sum(pct.values())
                kinds = idle_kinds(run.roots(), per)
                result["cpu_by_kind"] = {}
                for p, v in pct.items():
                    result["cpu_by_kind"][kinds[p]] = result["cpu_by_kind"].get(kinds[p], 0.0) + v
            else:
                result["cpu_pct"] = None
        if rtt:
            result["rtt"] = round_trip(run, [["get_app_settings", 1000], ["list_bookmarks", 200]])
    finally:
        run.stop()
    if not args.keep:
        shutil.rmtree(workdir, ignore_errors=True)
    return result


# --- reporting ----------------------------------------------------------------------

def med(values):
    values = [v for v in values if v is not None]
    if not values:
        return None, None, None
    return statistics.median(values), min(values), max(values)


def fmt(values, unit, scale=1.0, digits=0):
    m, lo, hi = med(values)
    if m is None:
        return "—"
    f = f"{{:.{digits}f}}"
    return f"{f.format(m * scale)} {unit} ({f.format(lo * scale)}–{f.format(hi * scale)})".strip()


def ratio(a, b):
    ma, mb = med(a)[0], med(b)[0]
    if ma is None or not mb:
        return None
    return ma / mb


def storage_load(args):
    exe = os.path.join(args.build, "bench", "storage_bench")
    if not os.path.exists(exe):
        return None
    out = subprocess.run([exe, "--benchmark_filter=BM_LoadSeededTimes", "--benchmark_format=json",
                          "--benchmark_repetitions=7", "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, env=dict(os.environ, WISPANE_BENCH_DIR=args.out))
    try:
        rows = json.loads(out.stdout)["benchmarks"]
    except (ValueError, KeyError):
        sys.stderr.write(out.stderr)
        return None
    found = {}
    for row in rows:
        if row.get("aggregate_name") == "median":
            times = int(row["run_name"].split("/")[1])
            found[times] = row["real_time"] if row["time_unit"] == "ms" else row["real_time"] / 1000.0
    return found


def report(args, results, load):
    by = {}
    for r in results:
        by.setdefault((r["program"], r["tag"]), []).append(r)

    def col(program, tag, key):
        return [r.get(key) for r in by.get((program, tag), [])]

    progs = [p for p in ("wispane", "wispane-before", "minibrowser", "minibrowser-shared", "chromium")
             if p in args.programs_run]
    lines = [f"Medians of {args.runs} runs (spread min–max); idle CPU over {args.idle:g} s after a settle of "
             f"{args.settle:g} s.", ""]
    head = "| figure | sites | " + " | ".join(progs) + " | ratio | goal | met |"
    lines.append(head)
    lines.append("|" + "---|" * (head.count("|") - 1))

    def row(figure, sites, key, unit, scale, digits, goal_text, goal_check, tags=None, against=None):
        cells = []
        for p in progs:
            tag = (tags or {}).get(p, sites_tag(sites))
            cells.append(fmt(col(p, tag, key), unit, scale, digits))
        w = col("wispane", (tags or {}).get("wispane", sites_tag(sites)), key)
        peer_program, peer_tag = against
        peer = col(peer_program, (tags or {}).get(peer_program, peer_tag), key)
        q = ratio(w, peer)
        met = goal_check(med(w)[0], q) if med(w)[0] is not None and q is not None else None
        ratio_text = '—' if q is None else f'{q:.2f}× {peer_program}'
        if q is not None and "wispane-before" in progs:
            qb = ratio(col("wispane-before", (tags or {}).get("wispane-before", sites_tag(sites)), key), peer)
            ratio_text += '' if qb is None else f' (before: {qb:.2f}×)'
        lines.append(f"| {figure} | {sites} | " + " | ".join(cells) +
                     f" | {ratio_text} | {goal_text} | "
                     f"{'—' if met is None else ('yes' if met else 'no')} |")

    for sites in ("one", "five"):
        t5 = sites_tag(sites)
        if not any(by.get(("wispane", t5), [])):
            continue
        row("idle CPU, launcher + 5 windows", sites, "cpu_pct", "%", 1.0, 2, "≤ 1.0× Chromium",
            lambda v, q: q <= 1.0, against=("chromium", t5))
        row("PSS, launcher + 5 windows", sites, "pss_kib", "MiB", 1 / 1024, 0, "≤ 0.9× Chromium",
            lambda v, q: q <= 0.9, against=("chromium", t5))
        row("start → first of 5 restored pages loaded", sites, "first_ms", "ms", 1.0, 0, "≤ 0.9× MiniBrowser",
            lambda v, q: q <= 0.9, against=("minibrowser", t5))

    # Per extra window: the step from 1 to 5 windows, run by run.
    def per_extra(program):
        one, five = col(program, "w1", "pss_kib"), col(program, "w5", "pss_kib")
        return [(f - o) / 4 for o, f in zip(one, five) if o and f]

    cells = [fmt(per_extra(p), "MiB", 1 / 1024, 1) for p in progs]
    pe = med(per_extra("wispane"))[0]
    q = ratio(per_extra("wispane"), per_extra("chromium"))
    lines.append("| PSS per extra window (1 → 5, one site) | one | " + " | ".join(cells) +
                 f" | {'—' if q is None else f'{q:.2f}× chromium'} | ≤ {PER_EXTRA_WINDOW_GOAL_MIB} MiB | "
                 f"{'—' if pe is None else ('yes' if pe / 1024 <= PER_EXTRA_WINDOW_GOAL_MIB else 'no')} |")
    # start -> launcher (wispane, no window) beside start -> page (peers, one window).
    launcher = col("wispane", "w0", "launcher_ms")
    cells = [fmt(col(p, "w0", "launcher_ms") if p.startswith("wispane") else col(p, "w1", "first_ms"), "ms")
             for p in progs]
    q = ratio(launcher, col("minibrowser", "w1", "first_ms"))
    lines.append("| start → launcher page loaded (peers: start → page) | one | " + " | ".join(cells) +
                 f" | {'—' if q is None else f'{q:.2f}× minibrowser'} | ≤ 1.0× MiniBrowser | "
                 f"{'—' if q is None else ('yes' if q <= 1.0 else 'no')} |")
    for who in [p for p in progs if p.startswith("wispane")]:
        rtt = [r["rtt"] for r in by.get((who, "w0"), []) if r.get("rtt")]
        if not rtt:
            continue
        mean = [x["get_app_settings"]["mean"] for x in rtt]
        p99 = [x["get_app_settings"]["p99"] for x in rtt]
        lb = [x["list_bookmarks"]["mean"] for x in rtt]
        lines.append(f"| {who}: command round trip, 1000 sequential (get_app_settings) | — | mean {fmt(mean, 'ms', 1, 3)}, "
                     f"p99 {fmt(p99, 'ms', 1, 3)}" + " | —" * (len(progs) - 1) +
                     f" | — | p99 ≤ 2 ms | {'yes' if med(p99)[0] <= 2 else 'no'} |")
        lines.append(f"| {who}: list_bookmarks round trip (200 sequential) | — | mean {fmt(lb, 'ms', 1, 3)} "
                     f"({med(lb)[0] / med(mean)[0]:.1f}× a settings read)" + " | —" * (len(progs) - 1) +
                     " | — | — | — |")
    if load:
        cells = " / ".join(f"{load.get(k, float('nan')):.2f}" for k in (1, 10, 100))
        ok = load.get(100, 1e9) <= 50 and load.get(100, 1e9) / max(load.get(1, 1e-9), 1e-9) <= 150
        lines.append(f"| app-data.json load, 1× / 10× / 100× seeded (ms) | — | {cells}" + " | —" * (len(progs) - 1) +
                     f" | 100×/1× = {load.get(100, 0) / max(load.get(1, 1e-9), 1e-9):.0f} | linear, 100× ≤ 50 ms | "
                     f"{'yes' if ok else 'no'} |")

    lines.append("")
    lines.append("Growth with restored windows (one site): PSS and start → first page loaded")
    lines.append("")
    lines.append("| windows | " + " | ".join(f"{p} PSS | {p} first page" for p in progs) + " |")
    lines.append("|---|" + "---|---|" * len(progs))
    for n in (0, 1, 3, 5):
        cells = []
        for p in progs:
            pss = col(p, f"w{n}", "pss_kib")
            cells.append(fmt(pss, "MiB", 1 / 1024, 0) if pss else "—")
            first = col(p, f"w{n}", "launcher_ms" if n == 0 and p.startswith("wispane") else "first_ms")
            cells.append(fmt(first, "ms") if first else "—")
        lines.append(f"| {n} | " + " | ".join(cells) + " |")

    lines.append("")
    lines.append("Idle CPU per process kind, launcher + 5 windows (% of a core; median over runs, spread)")
    lines.append("")
    for sites in ("one", "five"):
        for p in progs:
            runs = [r for r in by.get((p, sites_tag(sites)), []) if r.get("cpu_by_kind")]
            if not runs:
                continue
            names = sorted({k for r in runs for k in r["cpu_by_kind"]},
                           key=lambda k: -statistics.median(r["cpu_by_kind"].get(k, 0.0) for r in runs))
            parts = [f"{k} {fmt([r['cpu_by_kind'].get(k, 0.0) for r in runs], '%', 1.0, 2)}" for k in names]
            lines.append(f"- {p}, {sites} site(s): " + "; ".join(parts))

    lines.append("")
    lines.append("PSS per process kind, launcher + 5 windows (median over runs; count × median each)")
    lines.append("")
    for sites in ("one", "five"):
        for p in progs:
            runs = by.get((p, sites_tag(sites)), [])
            if not runs:
                continue
            kinds = {}
            for r in runs:
                per_kind = {}
                for proc in r.get("processes", []):
                    per_kind.setdefault(proc["kind"], []).append(proc["pss"])
                for k, v in per_kind.items():
                    kinds.setdefault(k, []).append(v)
            parts = []
            for k, lists in sorted(kinds.items(), key=lambda kv: -sum(map(sum, kv[1]))):
                count = statistics.median(len(v) for v in lists)
                each = statistics.median(x for v in lists for x in v) / 1024
                total = statistics.median(sum(v) for v in lists) / 1024
                if total >= 1:
                    parts.append(f"{k} {count:g}× {each:.0f} = {total:.0f} MiB")
            lines.append(f"- {p}, {sites} site(s): " + "; ".join(parts))
    return "\n".join(lines)


def sites_tag(sites):
    return "w5" if sites == "one" else "w5x5"


# --- main ---------------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--settle", type=float, default=10.0)
    ap.add_argument("--idle", type=float, default=MIN_IDLE_S,
                    help=f"seconds of the idle CPU window (at least {MIN_IDLE_S:g})")
    ap.add_argument("--skip-build", action="store_true")
    ap.add_argument("--programs", default="wispane,minibrowser,minibrowser-shared,chromium")
    ap.add_argument("--scenarios", default="w0,w1,w3,w5,w5x5")
    ap.add_argument("--quick", action="store_true", help="3 runs, 5-window scenarios only")
    ap.add_argument("--out", default=None, help="where runs keep their folders and the report goes")
    ap.add_argument("--keep", action="store_true", help="keep every run's folder and logs")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--wispane", default=None)
    ap.add_argument("--before", default=None,
                    help="another wispane binary (say, of the last commit) measured in turns as wispane-before")
    ap.add_argument("--hide-mode", choices=["none", "leave"], default="none",
                    help="the restored windows' hide mode (leave: their auto-hide watchers run)")
    ap.add_argument("--wispane-env", action="append", default=[], help="NAME=VALUE for the wispane runs")
    args = ap.parse_args()
    if args.idle < MIN_IDLE_S:
        ap.error(f"--idle must be at least {MIN_IDLE_S:g} s: over a shorter window one clock tick of one "
                 "process outweighs the whole idle figure")
    if args.quick:
        args.runs = min(args.runs, 3)
        args.scenarios = "w0,w1,w5,w5x5"
    args.wispane = args.wispane or os.path.join(args.build, "wispane")

    if not os.environ.get("WISPANE_DESKTOP_ROOT"):
        if not args.skip_build:
            subprocess.run([os.path.join(ROOT, "scripts", "setup-deps")], check=True)
            subprocess.run([os.path.join(ROOT, "scripts", "configure-build"), args.build], check=True)
            subprocess.run([os.path.join(HERE, "setup-bench-deps")], check=False)
        desk = os.path.join(ROOT, "tests", "integration", "with-desktop")
        os.execv(desk, [desk, sys.executable, os.path.abspath(__file__), "--skip-build"] + sys.argv[1:])

    args.out = args.out or tempfile.mkdtemp(prefix="wispane-product-bench-")
    os.makedirs(args.out, exist_ok=True)
    programs = [p for p in args.programs.split(",") if p]
    if "chromium" in programs and not os.path.exists(CHROMIUM):
        print("chromium is not installed (bench/setup-bench-deps could not install it): left out")
        programs.remove("chromium")
    for p in ("minibrowser", "minibrowser-shared"):
        if p in programs and not os.path.exists(MINIBROWSER):
            print("MiniBrowser is not installed: left out")
            programs.remove(p)
    if args.before:
        programs.insert(1, "wispane-before")
    args.programs_run = programs
    extra_env = dict(kv.split("=", 1) for kv in args.wispane_env)

    servers = [PageServer(f"127.0.0.{k}") for k in range(1, 6)]

    # The caches every program shares are made once, by a start of each.
    global CACHE_TEMPLATE, WARMING
    CACHE_TEMPLATE = tempfile.mkdtemp(prefix="cache-template-", dir=args.out)
    WARMING = True
    for program in programs:
        if program != "wispane":
            measure(args, program, [servers[0].url("warm")], servers, "warm", None, {}, False, settle=1)

    # One start of the program makes the data file a user has from the second
    # start on (the seeded bookmarks); every wispane run starts from a copy.
    seed_dir = tempfile.mkdtemp(prefix="seed-", dir=args.out)
    warm = start_wispane(args, seed_dir, [], None, {})
    launcher_loaded_ms(warm)
    seed = os.path.join(seed_dir, "data", IDENTIFIER, "app-data.json")
    deadline = time.time() + 20
    while not os.path.exists(seed) and time.time() < deadline:
        time.sleep(0.1)
    warm.stop()
    WARMING = False
    if not os.path.exists(seed):
        sys.exit("the warm-up start wrote no app-data.json")

    scenarios = args.scenarios.split(",")
    results = []
    started = time.time()
    for rep in range(args.runs):
        for scenario in scenarios:
            n = int(scenario[1])
            five_sites = scenario.endswith("x5")
            urls = [(servers[i] if five_sites else servers[0]).url(f"{rep}-{i}") for i in range(n)]
            for program in programs:
                if n == 0 and not program.startswith("wispane"):
                    continue
                if program == "minibrowser-shared" and n != 5:
                    continue
                idle = n == 5
                r = measure(args, program, urls, servers, scenario, seed, extra_env, idle,
                            rtt=(program.startswith("wispane") and n == 0))
                results.append(r)
                print(f"[{time.time() - started:6.0f}s] run {rep + 1}/{args.runs} {scenario:5} {program:18} "
                      f"first={r.get('first_ms') and round(r['first_ms'])} launcher={r.get('launcher_ms') and round(r['launcher_ms'])} "
                      f"pss={r.get('pss_kib', 0) // 1024}MiB cpu={r.get('cpu_pct') and round(r['cpu_pct'], 2)}",
                      flush=True)
    load = storage_load(args)
    text = report(args, results, load)
    with open(os.path.join(args.out, "results.json"), "w") as f:
        json.dump({"results": results, "load_ms": load}, f, indent=1)
    with open(os.path.join(args.out, "report.md"), "w") as f:
        f.write(text + "\n")
    print()
    print(text)
    print()
    print(f"(runs and the report: {args.out})")


if __name__ == "__main__":
    main()
