#!/usr/bin/env python3
"""The first open of a new window's toolbar menu shows the page beside it from
its first frame: from the click on 更多工具 until the menu is on screen, the
page right under the strip keeps showing and is never drawn black (the engine
draws a view black until its first composited frame, and the toolbar used to
start compositing only when it first reached down over the page)."""
import ctypes
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
RED = (220, 0, 0)
# Under the strip, left of the menu (8 px from the right edge, at most 320 px
# wide) and of the bubbles (centred, 48 px from the top).
UNDER_STRIP = (100, 70)


def near(rgb, want, slack=40):
    return all(abs(a - b) <= slack for a, b in zip(rgb, want))


class Screen:
    """Reads single pixels of the screen straight from the X server, fast
    enough to see every frame of a second or two."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetPixel.restype = ctypes.c_ulong
        self.x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")
        self.root = self.x11.XDefaultRootWindow(self.display)
        self.lock = threading.Lock()

    def pixel(self, x, y):
        with self.lock:
            image = self.x11.XGetImage(self.display, self.root, int(x), int(y), 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
            if not image:
                raise RuntimeError(f"no image at {x}, {y}")
            value = self.x11.XGetPixel(image, 0, 0)
            self.x11.XDestroyImage(image)
        return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


class Sampler(threading.Thread):
    """Samples one screen point as often as it can until stopped."""

    def __init__(self, screen, point):
        super().__init__(daemon=True)
        self.screen, self.point = screen, point
        self.samples = []  # (seconds since start, rgb)
        self.halt = threading.Event()
        self.t0 = time.monotonic()

    def run(self):
        while not self.halt.is_set():
            self.samples.append((time.monotonic() - self.t0, self.screen.pixel(*self.point)))
            time.sleep(0.01)

    def stop(self):
        self.halt.set()
        self.join(10)
        return self.samples


screen = Screen()
with desk.Program() as p:
    p.wait_launcher()
    for browser_id in (1, 2):
        _, win = p.open_window(srv.url(f"red.html?{browser_id}"), "红页")
        toolbar = p.toolbar(browser_id)
        desk.wait_until(lambda: p.eval(toolbar, "document.readyState === 'complete' &&"
                                                " document.querySelector('#toolbar-host').textContent !== '正在连接…'"),
                        40, f"window {browser_id}'s toolbar to load")
        point = (win.x + UNDER_STRIP[0], win.y + UNDER_STRIP[1])
        desk.wait_until(lambda: near(screen.pixel(*point), RED, 12), 30, "the page under the strip")
        more = p.element_centre(toolbar, "#more-button")

        # The toolbar reaches down already while the pointer rests on the
        # button, for its bubble: the samples start before the pointer comes.
        sampler = Sampler(screen, point)
        sampler.start()
        desk.x.click(win.x + more[0], win.y + more[1])
        desk.wait_until(lambda: p.eval(toolbar, "document.querySelector('#more-menu').dataset.open === 'true' &&"
                                                " innerHeight === 420"), 30, "the menu to open")
        menu = p.eval(toolbar, "(() => { const r = document.querySelector('#more-menu').getBoundingClientRect();"
                               " return [(r.left + r.right) / 2, (r.top + r.bottom) / 2]; })()")
        inside = (win.x + menu[0], win.y + menu[1])
        # The menu is seen once its own colour is drawn, and the page beside
        # it once more (a black frame is neither).
        seen = c.wait(lambda: not near(screen.pixel(*inside), RED) and not near(screen.pixel(*inside), (0, 0, 0))
                      and near(screen.pixel(*point), RED, 12), f"window {browser_id}: the menu shows", 30)
        samples = sampler.stop()
        black = [(round(t, 2), rgb) for t, rgb in samples if near(rgb, (0, 0, 0))]
        other = [(round(t, 2), rgb) for t, rgb in samples if not near(rgb, RED, 12)]
        desk.log(f"window {browser_id}: {len(samples)} samples over {samples[-1][0]:.2f} s from the pointer's move"
                 + (f"; black from {black[0][0]} s to {black[-1][0]} s" if black else ""))
        c.check(seen and not black, f"window {browser_id}: the page under the strip is never black "
                                    f"(black at {black[:3]}{'…' if len(black) > 3 else ''})")
        c.check(seen and not other, f"window {browser_id}: it shows the page in every sample ({other[:3]})")
        desk.x.key("Escape")
        desk.x.move(win.x + win.w // 2, win.y + win.h // 2)
        desk.wait_until(lambda: p.eval(toolbar, "innerHeight") == 54, what="the toolbar to fold back")

sys.exit(c.done())
