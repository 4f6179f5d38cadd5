"""How the launcher copes with many bookmarks: the real program on a private
desktop, the real launcher page, a real app-data.json of N bookmarks.

For each size it reports
  - reply: list_bookmarks and list_bookmark_categories answered, as the page
    calls them (in-page clock);
  - draw: the grid drawn again for all N bookmarks, from the click on
    "全部收藏" until the next frame after layout (in-page clock), which is the
    page's work once a reply is there; then the time to show the grid's end
    after a scroll there, and how many cards the page holds;
  - start: program start until the launcher's grid holds N cards (coarse);
  - memory: PSS of all the program's web processes minus that of a run with
    no bookmarks.
and prints each beside its goal. Not a test: it fails nothing.

    tests/integration/with-desktop python3 bench/launcher_bookmarks.py build/wispane [2000 20000]
"""
import json
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "acceptance"))
import desk  # noqa: E402

GOALS = {2000: (0.3, 40), 20000: (3.0, None)}
CATEGORIES = 12


def app_data(n):
    categories = [{"id": "default-bookmarks", "title": "默认收藏夹", "position": 0, "createdAt": 1700000000000}]
    categories += [
        {"id": f"c-1700000000000-{i}", "title": f"分类 {i}", "position": i, "createdAt": 1700000000000}
        for i in range(1, CATEGORIES + 1)
    ]
    groups = [None] + [c["id"] for c in categories]
    positions = {}
    bookmarks = []
    for i in range(n):
        group = groups[i % len(groups)]
        positions[group] = positions.get(group, -1) + 1
        url = f"https://site-{i}.example/page/{i}"
        bookmarks.append({
            "id": f"b-1700000000000-{i + 1}",
            "url": url,
            "title": f"收藏网页 {i} · 一个常见长度的标题",
            "faviconUrl": f"https://site-{i}.example/favicon.ico",
            "createdAt": 1700000000000 + i,
            "categoryId": group,
            "position": positions[group],
        })
    return {
        "version": 2,
        "defaultBookmarksSeedVersion": 1,
        "bookmarks": bookmarks,
        "bookmarkCategories": categories,
        "history": [],
        "settings": {"searchEngine": "bing", "shortcut": "Ctrl+Alt+B", "themePreference": "light",
                     "keepRunningAfterLastWindow": True},
    }


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def web_process_pss_mib(pid):
    total = 0
    for child in descendants(pid):
        try:
            with open(f"/proc/{child}/comm") as f:
                if not f.read().startswith("WebKitWeb"):
                    continue
            with open(f"/proc/{child}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            continue
    return total / 1024


def settled_pss(pid, seconds=3.0):
    # The engine frees part of its start-up memory a moment later; take the
    # reading once it stops moving.
    last = web_process_pss_mib(pid)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        time.sleep(seconds)
        now = web_process_pss_mib(pid)
        if abs(now - last) < 2:
            return now
        last = now
    return last


CARDS = "document.querySelectorAll('#bookmarks-list .bookmark-card').length"

MEASURE_REPLY = """(async () => {
  const t0 = performance.now();
  await Promise.all([window.__wispaneInvoke('list_bookmarks', {}), window.__wispaneInvoke('list_bookmark_categories', {})]);
  return performance.now() - t0;
})()"""

# Another filter first, then "全部收藏" again: the grid is drawn anew from the
# lists the page holds. Layout is forced and the next frame awaited. Then the
# launcher is scrolled to the grid's end, which must show the last bookmark.
MEASURE_DRAW = """(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const rows = Array.from(document.querySelectorAll('#bookmark-category-list .category-select'));
  const all = rows[0], other = rows[rows.length - 1];
  const scroller = document.querySelector('.launcher-content');
  scroller.scrollTop = 0;
  other.click();
  await frame();
  const t0 = performance.now();
  all.click();
  void document.body.offsetHeight;
  await frame();
  const draw = performance.now() - t0;
  const cards = document.querySelectorAll('#bookmarks-list .bookmark-card').length;
  const grid = document.querySelector('#bookmarks-list');
  const t1 = performance.now();
  scroller.scrollTop = grid.offsetTop + grid.offsetHeight - scroller.clientHeight;
  await frame();
  await frame();
  const scroll = performance.now() - t1;
  const last = document.querySelector('#bookmarks-list .bookmark-card:last-child');
  return [draw, cards, scroll, last ? last.querySelector('.bookmark-title').value : null];
})()"""


def run(binary, n):
    program = desk.Program(binary=binary)
    os.makedirs(program.data_dir, exist_ok=True)
    with open(os.path.join(program.data_dir, "app-data.json"), "w", encoding="utf-8") as f:
        json.dump(app_data(n), f, ensure_ascii=False)
    started = time.monotonic()
    with program:
        program.wait_launcher(timeout=300)
        desk.wait_until(lambda: program.eval(desk.LAUNCHER, CARDS, timeout=300) >= min(n, 1), timeout=600,
                        what="the first cards", step=0.05)
        start = time.monotonic() - started
        pss = settled_pss(program.pid)
        replies = sorted(program.eval(desk.LAUNCHER, MEASURE_REPLY, timeout=300) for _ in range(3))
        draws, scrolls, cards = [], [], 0
        for _ in range(3 if n else 0):
            elapsed, cards, scrolled, last = program.eval(desk.LAUNCHER, MEASURE_DRAW, timeout=600)
            draws.append(elapsed)
            scrolls.append(scrolled)
            # The grid's end shows the group last in list order, at its last position.
            assert last is not None and last.startswith("收藏网页 "), f"the grid's end shows {last!r}"
        draws.sort()
        scrolls.sort()
    # Each program gets its own data folder's file: the next run writes its own.
    os.remove(os.path.join(program.data_dir, "app-data.json"))
    middle = lambda values: values[len(values) // 2] / 1000 if values else 0.0  # noqa: E731
    return {"start": start, "pss": pss, "reply": middle(replies), "draw": middle(draws), "scroll": middle(scrolls),
            "cards": cards}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    sizes = [int(a) for a in sys.argv[2:]] or [2000, 20000]
    base = run(binary, 0)
    print(f"no bookmarks: web processes {base['pss']:.0f} MiB PSS, start {base['start']:.2f} s", flush=True)
    previous = None
    for n in sizes:
        r = run(binary, n)
        grow = r["pss"] - base["pss"]
        draw_goal, mem_goal = GOALS.get(n, (None, None))
        print(f"{n} bookmarks:", flush=True)
        print(f"  draw   {r['draw']:.3f} s" + (f"   (goal <= {draw_goal} s)" if draw_goal else ""))
        print(f"  memory +{grow:.0f} MiB PSS" + (f"   (goal <= +{mem_goal} MiB)" if mem_goal else ""))
        print(f"  reply  {r['reply']:.3f} s   start to grid {r['start']:.2f} s   "
              f"scroll to the end {r['scroll']:.3f} s   cards in the page {r['cards']}")
        if previous is not None:
            pn, pr = previous
            print(f"  growth x{n / pn:.0f} bookmarks: draw x{r['draw'] / max(pr['draw'], 1e-6):.1f}, "
                  f"memory x{grow / max(pr['pss'] - base['pss'], 1e-6):.1f}   (goal: linear)")
        previous = (n, r)
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
