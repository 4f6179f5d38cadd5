#!/usr/bin/env python3
"""A remote page posts huge texts straight to the bridge's message handler:
a thousand texts of just the bridge's limit at once (one-byte, then two-byte
of as many characters), 10, 50 and 100 Mi characters of a one-byte text and
of a two-byte one, then ten 100 MiB posts at once (one-byte, and two-byte of
50 Mi characters), and one from a frame the page made, whose handler is a
second way in. Each is refused with the bridge's text, the thousand posts
leave the program's process less than 200 MiB larger at any moment, and the
launcher stays usable all along:
while the posts go, its page calls a command every 20 ms and each call answers
within a bound meant for a busy machine; after them a command answers at once.
The program still runs and opened nothing."""
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

BAD_MESSAGE = "无效的命令调用消息"
MI = 1024 * 1024
# A text over the bridge's limit is refused in the page's own process; taken
# across into the program's process it held the program for seconds (ten
# 100 MiB texts: 8-15 s on a busy machine, half a second on a quiet one).
BOUND_MS = 1000 * desk.TIMEOUT_SCALE

# The thousand posts come first: the program's process is measured against
# what it held before them.
CASES = [
    (1, "a", 1000), (1, "語", 1000),
    (10, "a", 1), (10, "語", 1),
    (50, "a", 1), (50, "語", 1),
    (100, "a", 1), (100, "語", 1),
    (100, "a", 10), (50, "語", 10),
    # A frame the page makes has a handler of its own, reached the same way.
    (100, "a", "frame"),
]
HANDLER = "window.webkit.messageHandlers.wispane"
FRAME_HANDLER = ("(() => { const f = document.createElement('iframe'); document.body.append(f);"
                 " return f.contentWindow.webkit.messageHandlers.wispane; })()")

# The launcher's probe: one command every 20 ms, each timed, until told to stop.
PROBE = """(() => {
  const probe = window.__probe = {stop: false, calls: []};
  (async () => {
    while (!probe.stop) {
      const t = Date.now();
      let answer;
      try { answer = await window.__wispaneInvoke('get_app_settings', {}); } catch (e) { answer = String(e); }
      probe.calls.push([t, Date.now() - t, typeof answer === 'object' && answer !== null]);
      await new Promise((r) => setTimeout(r, 20));
    }
  })();
  return true;
})()"""

POST = """(() => {
  let text = %(unit)s.repeat(%(chars)d);
  text.indexOf('x');  // one flat text, as a page that built it up holds it
  const handler = %(handler)s;
  const done = window.__posts = {};
  const t0 = Date.now();
  const answers = [];
  for (let i = 0; i < %(count)d; i++)
    answers.push(handler.postMessage(text).then(() => 'resolved', (e) => String(e && e.message !== undefined ? e.message : e)));
  text = null;
  Promise.all(answers).then((texts) => Object.assign(done, {t0, t2: Date.now(), texts}));
  return true;
})()"""

GROWTH_MIB = 200


class ResidentPeak(threading.Thread):
    """The UI process's largest resident size while it runs, read every 50 ms."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.peak_kib, self.going = pid, 0, True
        self.start()

    def run(self):
        while self.going:
            self.peak_kib = max(self.peak_kib, resident_kib(self.pid))
            time.sleep(0.05)

    def stop(self):
        self.going = False
        self.join()
        return self.peak_kib


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("plain.html")

with desk.Program() as p:
    p.wait_launcher()
    p.invoke(desk.LAUNCHER, "open_browser", {"url": address})
    desk.wait_until(lambda: p.eval(address, "document.readyState") == "complete", what="the remote page to load")
    views_before = len(p.targets())

    for size, unit, count in CASES:
        frame = count == "frame"
        what = (f"{size} Mi characters of {unit!r}" + (f", {count} at once" if not frame and count > 1 else "") +
                (", from a frame the page made" if frame else ""))
        p.eval(desk.LAUNCHER, PROBE)
        before_kib = resident_kib(p.pid)
        peak = ResidentPeak(p.pid)
        p.eval(address, POST % {"unit": repr(unit).replace("語", "\\u8a9e"), "chars": size * MI,
                                "count": 1 if frame else count, "handler": FRAME_HANDLER if frame else HANDLER},
               timeout=120)
        done = c.wait(lambda: p.eval(address, "window.__posts.t2 ? window.__posts : null", timeout=120),
                      f"{what}: every post is answered", timeout=180)
        grown_mib = (peak.stop() - before_kib) / 1024
        if not frame and count == 1000:
            c.check(grown_mib < GROWTH_MIB, f"{what}: the program's process grew by less than {GROWTH_MIB} MiB "
                                            f"(by {grown_mib:.0f} MiB)")
        if not done:
            p.eval(desk.LAUNCHER, "window.__probe.stop = true")
            continue
        # Calls started after the last answer show the launcher once it is over.
        c.wait(lambda: p.eval(desk.LAUNCHER, f"window.__probe.calls.filter(c => c[0] > {done['t2']}).length >= 3"),
               f"{what}: the launcher goes on calling afterwards", timeout=30)
        calls = p.eval(desk.LAUNCHER, "window.__probe.stop = true, window.__probe.calls")
        c.equal(sorted(set(done["texts"])), [BAD_MESSAGE], f"{what}: refused with the bridge's text")
        during = [ms for t, ms, _ in calls if t <= done["t2"] and t + ms >= done["t0"]]
        after = [ms for t, ms, _ in calls if t > done["t2"]]
        c.check(all(ok for _, _, ok in calls), f"{what}: every launcher call answered with the settings")
        c.check(max(during, default=0) <= BOUND_MS,
                f"{what}: launcher calls meanwhile answered within {BOUND_MS:.0f} ms "
                f"(posts {done['t2'] - done['t0']} ms, {len(during)} calls, slowest {max(during, default=0)} ms)")
        c.check(after and max(after) <= BOUND_MS,
                f"{what}: launcher calls afterwards answered within {BOUND_MS:.0f} ms (slowest {max(after, default=None)} ms)")

    c.check(p.running(), "the program still runs")
    c.equal(len(p.invoke(desk.LAUNCHER, "list_browser_windows", {})), 1, "the launcher still sees one window")
    c.equal(len(p.targets()), views_before, "no web view was opened or closed")

sys.exit(c.done())
