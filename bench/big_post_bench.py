#!/usr/bin/env python3
"""Huge posts from a remote page: how long the launcher waits for a command
while a browser window's page posts a text of 10 to 100 MiB straight to the
bridge's message handler (which refuses it), and where the time goes. The real
binary (and a second one, --before, in turns) on the private desktop of
tests/integration/with-desktop, one start per case.

Each case is a text of N Mi characters, one-byte ('a') or two-byte ('語', two
bytes a character inside the engine, three in UTF-8), posted once or ten times
at once, and a thousand texts of just the bridge's limit (1 Mi characters)
posted at once. While it goes, the launcher page calls get_app_settings every 20 ms
and times each call with the page's clock; the remote page notes when its
postMessage calls returned (the engine's copy of the text in the page's
process) and when the refusals came back. Per case:

  - post: from the first postMessage call to the last refusal (ms);
  - page: the postMessage calls themselves, in the page's process (ms);
  - launcher worst: the slowest launcher command that overlapped the posts;
  - launcher after: the slowest one started after the last refusal;
  - UI peak: the UI process's peak resident memory (VmHWM) over the start;
  - UI growth: how far that peak rose over the posts (peak after them less
    the peak before them).

usage: bench/big_post_bench.py [--wispane BIN] [--before BIN] [--sizes 10,50,100] [--kinds one,two]
                               [--ten 100] [--thousand one,two] [--out DIR]
"""
import argparse
import json
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "acceptance"))

import product_bench as pb  # noqa: E402

MIB = 1024 * 1024

# The launcher's probe: one command every 20 ms, each timed, until told to
# stop. Run again (a dropped session, see View), it leaves the running one be.
PROBE = """(() => {
  if (window.__bigPostProbe) return true;
  const probe = window.__bigPostProbe = {stop: false, calls: []};
  (async () => {
    while (!probe.stop) {
      const t = Date.now();
      await window.__wispaneInvoke('get_app_settings', {});
      probe.calls.push([t, Date.now() - t]);
      await new Promise((r) => setTimeout(r, 20));
    }
  })();
  return true;
})()"""

# The remote page's posts, straight to the handler as a hostile page would;
# run again, it posts nothing more.
POST = """(() => {
  if (window.__bigPost) return true;
  const n = %(chars)d, count = %(count)d;
  let text = %(unit)s.repeat(n);
  text.indexOf('x');  // one flat text, as a page that built it up would hold
  const handler = window.webkit.messageHandlers.wispane;
  const done = window.__bigPost = {};
  const t0 = Date.now();
  const answers = [];
  for (let i = 0; i < count; i++)
    answers.push(handler.postMessage(text).then((v) => 'resolved', (e) => String(e && e.message || e)));
  const t1 = Date.now();
  text = null;
  Promise.all(answers).then((texts) => Object.assign(done, {t0, t1, t2: Date.now(), texts}));
  return true;
})()"""


class View:
    """A kept inspector session with the web view at `url`. The engine now and
    then closes a session it has just opened (seen with a fresh session on the
    launcher a few seconds after the start, about one in a hundred, more on a
    busy machine), and one start here opens several: such a session is opened
    again and the script run again, as the acceptance harness does, so every
    script sent through here is one that may run twice."""

    ATTEMPTS = 5

    def __init__(self, port, url, timeout=300):
        self.port, self.url, self.timeout = port, url, timeout
        self.page = None
        self.reopened = 0

    def evaluate(self, expression, timeout=None):
        import inspector
        for attempt in range(self.ATTEMPTS):
            try:
                if self.page is None:
                    self.page = inspector.Page(self.port, inspector.wait_for_target(self.port, self.url),
                                               timeout=self.timeout)
                return self.page.evaluate(expression, timeout or self.timeout)
            except TimeoutError:
                raise
            except (OSError, ConnectionError):
                self.close()
                if attempt + 1 == self.ATTEMPTS:
                    raise
                self.reopened += 1
                time.sleep(0.3)

    def close(self):
        if self.page is not None:
            self.page.close()
            self.page = None


def peak_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def one_case(args, binary, seed, server, case, tag):
    size, kind, count = case
    workdir = tempfile.mkdtemp(prefix=f"post-{tag}-", dir=args.out)
    url = server.url(tag)
    run = pb.start_wispane(args, workdir, [url], seed, {}, binary=binary)
    launcher = View(run.inspector_port, pb.LAUNCHER_URL)
    page = View(run.inspector_port, url)
    try:
        pb.wait_loads([server], run.t0, 1, 60)
        pb.launcher_loaded_ms(run, quiet=3.0)
        launcher.evaluate(PROBE)
        time.sleep(0.5)
        peak_before = peak_kib(run.procs[0].pid)
        page.evaluate(POST % {"chars": size * MIB, "count": count, "unit": "'a'" if kind == "one" else "'\\u8a9e'"},
                      timeout=300)
        deadline = time.time() + 300
        done = None
        while time.time() < deadline:
            done = page.evaluate("window.__bigPost && window.__bigPost.t2 ? window.__bigPost : null", timeout=300)
            if done:
                break
            time.sleep(0.2)
        time.sleep(1.5)
        launcher.evaluate("window.__bigPostProbe.stop = true")
        calls = launcher.evaluate("window.__bigPostProbe.calls", timeout=60)
        peak = peak_kib(run.procs[0].pid)
    finally:
        launcher.close()
        page.close()
        run.stop()
    if launcher.reopened or page.reopened:
        print(f"note: the inspector closed a session {launcher.reopened + page.reopened} time(s); "
              "opened again", file=sys.stderr, flush=True)
    if not done:
        return {"case": case, "error": "the posts were not answered within 300 s"}
    during = [ms for t, ms in calls if t <= done["t2"] and t + ms >= done["t0"]]
    after = [ms for t, ms in calls if t >= done["t2"]]
    return {"case": case, "post_ms": done["t2"] - done["t0"], "page_ms": done["t1"] - done["t0"],
            "worst_ms": max(during, default=None), "after_ms": max(after, default=None),
            "calls": len(calls), "peak_mib": peak and peak / 1024,
            "growth_mib": peak and peak_before and (peak - peak_before) / 1024, "answers": sorted(set(done["texts"]))}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--wispane", default=os.path.join(ROOT, "build", "wispane"))
    ap.add_argument("--before", default=None)
    ap.add_argument("--sizes", default="10,50,100", help="text sizes in Mi characters")
    ap.add_argument("--kinds", default="one,two", help="one-byte and/or two-byte texts")
    ap.add_argument("--ten", default="100", help="sizes also posted ten times at once")
    ap.add_argument("--thousand", default="one,two", help="kinds of a text of the limit posted a thousand times at once")
    ap.add_argument("--out", default=None)
    args = ap.parse_args()
    args.hide_mode = "none"

    if not os.environ.get("WISPANE_DESKTOP_ROOT"):
        desk = os.path.join(ROOT, "tests", "integration", "with-desktop")
        os.execv(desk, [desk, sys.executable, os.path.abspath(__file__)] + sys.argv[1:])

    args.out = args.out or tempfile.mkdtemp(prefix="wispane-big-post-")
    os.makedirs(args.out, exist_ok=True)
    binaries = [("wispane", args.wispane)] + ([("before", args.before)] if args.before else [])
    kinds = [k for k in args.kinds.split(",") if k]
    cases = [(int(s), k, 1) for s in args.sizes.split(",") if s for k in kinds]
    cases += [(int(s), k, 10) for s in args.ten.split(",") if s for k in kinds]
    cases += [(1, k, 1000) for k in args.thousand.split(",") if k]
    server = pb.PageServer("127.0.0.1")

    seed_dir = tempfile.mkdtemp(prefix="seed-", dir=args.out)
    warm = pb.start_wispane(args, seed_dir, [], None, {}, binary=args.wispane)
    pb.launcher_loaded_ms(warm)
    seed = os.path.join(seed_dir, "data", pb.IDENTIFIER, "app-data.json")
    deadline = time.time() + 20
    while not os.path.exists(seed) and time.time() < deadline:
        time.sleep(0.1)
    warm.stop()

    rows = []
    for i, case in enumerate(cases):
        for name, binary in binaries:
            r = one_case(args, binary, seed, server, case, f"{name}-{i}")
            r["binary"] = name
            rows.append(r)
            print(json.dumps(r), flush=True)
    with open(os.path.join(args.out, "big_post.json"), "w") as f:
        json.dump(rows, f, indent=1)

    def cell(v, unit):
        return "—" if v is None else f"{v:.0f} {unit}"

    print()
    print("| text | binary | post | page | launcher worst | launcher after | UI peak | UI growth | answer |")
    print("|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        size, kind, count = r["case"]
        what = f"{size} Mi chars, {kind}-byte" + (f" ×{count} at once" if count > 1 else "")
        if "error" in r:
            print(f"| {what} | {r['binary']} | {r['error']} | | | | | | |")
            continue
        print(f"| {what} | {r['binary']} | {cell(r['post_ms'], 'ms')} | {cell(r['page_ms'], 'ms')} | "
              f"{cell(r['worst_ms'], 'ms')} | {cell(r['after_ms'], 'ms')} | {cell(r['peak_mib'], 'MiB')} | "
              f"{cell(r['growth_mib'], 'MiB')} | {', '.join(r['answers'])} |")
    print(f"(runs: {args.out})")


if __name__ == "__main__":
    main()
