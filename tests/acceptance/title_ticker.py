#!/usr/bin/env python3
"""A page that changes its title hundreds of times (a ticker, a counter) names
its window and its toolbar with every change, but rewrites app-data.json only
a few times: its history entry takes one of the first titles and keeps it, and
the file rests as soon as the page does."""
import ctypes
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import open_from_launcher, toolbar  # noqa: E402

TICKS = 400


class Replacements:
    """Counts the atomic replacements of one file of a folder (inotify: the
    renames onto its name). The renames away from the temporary file are
    watched too: the kernel merges an event into an unread one just like it,
    and these keep any two renames onto the name apart."""
    IN_MOVED_FROM, IN_MOVED_TO = 0x40, 0x80

    def __init__(self, folder, name):
        self.libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, folder.encode(),
                                                                self.IN_MOVED_FROM | self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.name, self.count = name.encode(), 0

    def __call__(self):
        while True:
            try:
                events = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.count
            at = 0
            while at < len(events):
                _wd, mask, _cookie, size = struct.unpack_from("iIII", events, at)
                if mask & self.IN_MOVED_TO and events[at + 16:at + 16 + size].rstrip(b"\0") == self.name:
                    self.count += 1
                at += 16 + size


c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("ticker.html")

with desk.Program() as p:
    p.wait_launcher()
    window = open_from_launcher(p, address, "滚动标题")
    desk.wait_until(lambda: [h["title"] for h in p.app_data()["history"]] == ["滚动标题"], what="the visit")
    replaced = Replacements(p.data_dir, "app-data.json")
    c.check(desk.stays(lambda: replaced() == 0, 1.5), "app-data.json rests once the visit is written")

    p.eval(address, "let tick = 0; const ticker = setInterval(() => { document.title = '第 ' + (++tick) + ' 条';"
                    " if (tick === %d) clearInterval(ticker); }, 5); true" % TICKS)
    last = f"第 {TICKS} 条"
    c.wait(lambda: desk.x.title(window.id) == last, f"the window is named after the last title ({last})", 60)
    c.wait(lambda: p.eval(toolbar(1), "document.querySelector('#toolbar-title').textContent") == last,
           "the toolbar shows the last title")
    c.check(desk.stays(lambda: replaced() <= 5, 3), f"app-data.json was replaced a few times, not at every "
            f"title ({replaced()} for {TICKS} titles)")
    titles = [h["title"] for h in p.app_data()["history"]]
    c.check(len(titles) == 1 and titles[0] in [f"第 {n} 条" for n in range(1, TICKS + 1)],
            f"the one visit is titled with one of the page's titles ({titles})")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
