#!/usr/bin/env python3
"""The command round trip in detail: sequential get_app_settings calls from the
launcher page of the real binary, in turns with a second binary (--before), on
the private desktop of tests/integration/with-desktop.

The page's clock may be coarse (this engine rounds performance.now() to whole
milliseconds outside cross-origin isolation), so besides each call's own reading
it times batches of calls, whose mean is exact, and reports the clock's step.
With --trace, a binary built with bench/rtt-trace.patch (`git apply` it on a
throw-away tree; it is not part of the program) writes one line per page
message to $WISPANE_RTT_TRACE: arrival and answer in microseconds of the
monotonic clock, and the command. That gives the exact tail: the time between
two arrivals is one whole round trip, split into the native side (arrival ->
answer handed to the engine) and the rest (the engine's message passing and the
page's process).

usage: bench/round_trip.py [--wispane BIN] [--before BIN] [--runs N] [--rounds R] [--calls N]
                           [--settle S] [--trace] [--gc]
"""
import argparse
import json
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "acceptance"))

import product_bench as pb  # noqa: E402

PAGE_SCRIPT = """(async () => {
  // The clock's step: the smallest non-zero difference of two readings.
  let step = Infinity, last = performance.now();
  for (let seen = 0; seen < 50;) {
    const now = performance.now();
    if (now !== last) { step = Math.min(step, now - last); last = now; seen++; }
  }
  const calls = %(calls)d, rounds = %(rounds)d, batch = %(batch)d;
  const each = [], batches = [], totals = [];
  for (let r = 0; r < rounds; r++) {
    const r0 = performance.now();
    for (let i = 0; i < calls; i += batch) {
      const b0 = performance.now();
      for (let k = 0; k < batch; k++) {
        const t = performance.now();
        await window.__wispaneInvoke("get_app_settings", {});
        each.push(performance.now() - t);
      }
      batches.push((performance.now() - b0) / batch);
    }
    totals.push((performance.now() - r0) / calls);
  }
  return {step, each, batches, totals};
})()"""


def pct(values, p):
    values = sorted(values)
    if not values:
        return None
    return values[min(len(values) - 1, max(0, int(len(values) * p) - 1))]


def summary(values):
    return {"mean": statistics.fmean(values), "p50": pct(values, 0.50), "p90": pct(values, 0.90),
            "p99": pct(values, 0.99), "p999": pct(values, 0.999), "max": max(values)}


def read_trace(path):
    """Per call of the longest run of get_app_settings messages: the whole round
    trip (arrival to next arrival), the native side and the rest, in ms."""
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3:
                rows.append((int(parts[0]), int(parts[1]), parts[2]))
    whole, native, rest = [], [], []
    for a, b in zip(rows, rows[1:]):
        if a[2] == b[2] == "get_app_settings":
            gap = (b[0] - a[0]) / 1000.0
            # A gap between rounds (the page's bookkeeping) is not a call.
            if gap < 200:
                whole.append(gap)
                native.append((a[1] - a[0]) / 1000.0)
                rest.append((b[0] - a[1]) / 1000.0)
    others = [r[2] for r in rows if r[2] != "get_app_settings"]
    return {"whole": whole, "native": native, "rest": rest, "other_messages": others}


def one_start(args, binary, seed, tag):
    workdir = tempfile.mkdtemp(prefix=f"rtt-{tag}-", dir=args.out)
    env = {}
    trace = os.path.join(workdir, "rtt.trace")
    if args.trace:
        env["WISPANE_RTT_TRACE"] = trace
    run = pb.start_wispane(args, workdir, [], seed, env, binary=binary)
    import inspector
    try:
        pb.launcher_loaded_ms(run)
        time.sleep(args.settle)
        path = inspector.wait_for_target(run.inspector_port, pb.LAUNCHER_URL)
        page = inspector.Page(run.inspector_port, path, timeout=300)
        if args.gc:
            page.send("Heap.enable")
        value = page.evaluate(PAGE_SCRIPT % {"calls": args.calls, "rounds": args.rounds, "batch": args.batch},
                              timeout=300)
        gcs = [e["params"]["collection"] for e in page.events if e.get("method") == "Heap.garbageCollected"]
        page.close()
    finally:
        run.stop()
    out = {"step": value["step"], "each": summary(value["each"]), "batch": summary(value["batches"]),
           "round_mean": statistics.fmean(value["totals"])}
    if args.gc:
        out["gc"] = {"count": len(gcs), "ms": sorted((g["endTime"] - g["startTime"]) * 1000 for g in gcs)[-5:],
                     "kinds": sorted({g["type"] for g in gcs})}
    if args.trace and os.path.exists(trace):
        t = read_trace(trace)
        if t["whole"]:
            out["trace"] = {k: summary(t[k]) for k in ("whole", "native", "rest")}
            out["trace"]["calls"] = len(t["whole"])
            out["trace"]["other_messages"] = t["other_messages"]
            slow = sorted(range(len(t["whole"])), key=lambda i: -t["whole"][i])[:8]
            out["trace"]["slowest"] = [(round(t["whole"][i], 3), round(t["native"][i], 3)) for i in slow]
    return out


def fmt(s):
    return " ".join(f"{k}={v:.3f}" for k, v in s.items())


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--wispane", default=os.path.join(ROOT, "build", "wispane"))
    ap.add_argument("--before", default=None)
    ap.add_argument("--runs", type=int, default=3, help="starts of each binary, in turns")
    ap.add_argument("--rounds", type=int, default=5, help="rounds of --calls calls per start")
    ap.add_argument("--calls", type=int, default=1000)
    ap.add_argument("--batch", type=int, default=10)
    ap.add_argument("--settle", type=float, default=10.0,
                    help="wait after the launcher loaded (its scrollbar repaints every frame for some seconds)")
    ap.add_argument("--trace", action="store_true", help="read WISPANE_RTT_TRACE lines the binaries write")
    ap.add_argument("--gc", action="store_true", help="count the page's garbage collections (inspector Heap)")
    ap.add_argument("--out", default=None)
    args = ap.parse_args()
    args.hide_mode = "none"

    if not os.environ.get("WISPANE_DESKTOP_ROOT"):
        desk = os.path.join(ROOT, "tests", "integration", "with-desktop")
        os.execv(desk, [desk, sys.executable, os.path.abspath(__file__)] + sys.argv[1:])

    args.out = args.out or tempfile.mkdtemp(prefix="wispane-rtt-")
    binaries = [("wispane", args.wispane)] + ([("before", args.before)] if args.before else [])

    # A user's second start: the data file the first start seeded.
    seed_dir = tempfile.mkdtemp(prefix="seed-", dir=args.out)
    warm = pb.start_wispane(args, seed_dir, [], None, {}, binary=args.wispane)
    pb.launcher_loaded_ms(warm)
    seed = os.path.join(seed_dir, "data", pb.IDENTIFIER, "app-data.json")
    deadline = time.time() + 20
    while not os.path.exists(seed) and time.time() < deadline:
        time.sleep(0.1)
    warm.stop()

    results = {name: [] for name, _ in binaries}
    for rep in range(args.runs):
        for name, binary in binaries:
            r = one_start(args, binary, seed, f"{name}-{rep}")
            results[name].append(r)
            line = f"run {rep + 1} {name:8} step={r['step']:.3f} each: {fmt(r['each'])} | batch-of-{args.batch} mean p99={r['batch']['p99']:.3f}"
            if "trace" in r:
                line += f"\n    trace whole: {fmt(r['trace']['whole'])}\n    native: {fmt(r['trace']['native'])}" \
                        f"\n    rest: {fmt(r['trace']['rest'])}\n    slowest (whole, native): {r['trace']['slowest']}" \
                        f"\n    other messages: {r['trace']['other_messages']}"
            if "gc" in r:
                line += f"\n    gc: {r['gc']}"
            print(line, flush=True)
    with open(os.path.join(args.out, "round_trip.json"), "w") as f:
        json.dump(results, f, indent=1)
    print()
    for name, rs in results.items():
        keys = ["mean", "p99", "max"]
        cells = [f"{k} {statistics.median(r['each'][k] for r in rs):.3f}" for k in keys]
        line = f"{name}: page clock " + ", ".join(cells)
        if all("trace" in r for r in rs):
            cells = [f"{k} {statistics.median(r['trace']['whole'][k] for r in rs):.3f}" for k in ("mean", "p99", "p999", "max")]
            line += " | exact whole " + ", ".join(cells)
            line += f" | native p99 {statistics.median(r['trace']['native']['p99'] for r in rs):.3f}"
        print(line + " (ms, median over starts)")
    print(f"(runs: {args.out})")


if __name__ == "__main__":
    main()
