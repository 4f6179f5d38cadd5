"""Acts as a user of the real program on the private desktop of
tests/integration/with-desktop: starts build/wispane as scripts/run starts it,
types and clicks through xdotool, reads pixels, the X clipboard, window
geometry and the files the program writes, reads the tray menu over the session
bus as a panel does, and looks into the program's pages through the engine's
remote inspector. Standard library only.

    import desk
    c = desk.Checks()
    with desk.Program() as p:
        p.wait_launcher()
        c.check(p.invoke(desk.LAUNCHER, "get_runtime_info", {})["platform"] == "linux", "runtime info")
    sys.exit(c.done())
"""
import atexit
import ctypes
import functools
import http.server
import itertools
import json
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inspector  # noqa: E402

ORIGIN = "wispane://localhost/"
LAUNCHER = ORIGIN + "index.html"
SETTINGS = ORIGIN + "index.html?view=settings"
DATA_FOLDER = "com.maruvo.wispane"

# Stretches every wait, for a machine slower than the usual.
TIMEOUT_SCALE = float(os.environ.get("WISPANE_TEST_TIMEOUT_SCALE", "1"))


class PageError(Exception):
    """A script in a page threw, or a command was refused; str() is the text."""


class Timeout(AssertionError):
    """A condition waited for did not come true in time."""


def log(text):
    print(text, flush=True)


def wait_until(fn, timeout=20, what="the condition", step=0.1):
    """Calls fn until it answers something truthy and returns that. A call that
    raises counts as not yet; on timeout raises Timeout naming `what` and the
    last answer or error."""
    deadline = time.monotonic() + timeout * TIMEOUT_SCALE
    last = None
    while True:
        try:
            value = fn()
            last = value
            if value:
                return value
        except Exception as error:  # noqa: BLE001 - waiting through transient errors is the point
            last = f"{type(error).__name__}: {error}"
        if time.monotonic() > deadline:
            raise Timeout(f"timed out waiting for {what} (last: {last!r})")
        time.sleep(step)


def stays(fn, seconds, step=0.1):
    """True when fn stays truthy for the whole time (for 'nothing happens' checks
    that have no event to wait for)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not fn():
            return False
        time.sleep(step)
    return bool(fn())


_started = time.monotonic()

# A scenario that is about to overrun ctest's time-out says where it is stuck.
if os.environ.get("WISPANE_TEST_DEADLINE"):
    import faulthandler

    faulthandler.dump_traceback_later(max(10.0, float(os.environ["WISPANE_TEST_DEADLINE"]) - 15.0))


class Checks:
    """Named checks; every one is printed, the run fails if any failed."""

    def __init__(self):
        self.failures = []

    def check(self, condition, what):
        log(("ok   " if condition else "FAIL ") + what + f"  [{time.monotonic() - _started:.1f} s]")
        if not condition:
            self.failures.append(what)
        return bool(condition)

    def equal(self, got, want, what):
        return self.check(got == want, f"{what} (got {got!r}" + ("" if got == want else f", want {want!r}") + ")")

    def wait(self, fn, what, timeout=20):
        """Waits until fn is truthy: a check that holds once it does, and fails
        (without stopping the scenario) when it does not in time. Answers fn's
        last value, None on a time-out."""
        try:
            value = wait_until(fn, timeout, what)
        except Timeout as error:
            self.check(False, f"{what} ({error})")
            return None
        self.check(True, what)
        return value

    def skip(self, what):
        log("skip " + what)

    def done(self):
        if self.failures:
            log(f"{len(self.failures)} check(s) failed:")
            for what in self.failures:
                log("  " + what)
            return 1
        log("every check held")
        return 0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def desktop_root():
    return os.environ.get("WISPANE_DESKTOP_ROOT") or "/tmp"


def downloaded(folder, name):
    """The content of a finished download in the folder (None while absent or
    unfinished: the engine writes into "<name>.wkdownload" first)."""
    path = os.path.join(folder, name)
    if os.path.exists(path + ".wkdownload") or not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


class PageServer:
    """A static HTTP server over `directory`; `requests` lists the paths asked
    for, in order. hold(path) keeps the answers to one path back until
    release(path), as a slow server would: a page that uses it stays loading.
    fresh(path) has every load ask for that path anew."""

    def __init__(self, directory, host="127.0.0.1"):
        self.requests = []
        seen = self.requests
        self._gates = {}
        gates = self._gates
        self._fresh = set()
        fresh = self._fresh

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def send_head(self):
                seen.append(self.path)
                gate = gates.get(self.path.partition("?")[0])
                if gate is not None:
                    gate.wait(120)
                return super().send_head()

            def end_headers(self):
                # Asked for again by every load, not taken from the engine's cache.
                if self.path.partition("?")[0] in fresh:
                    self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def handle(self):
                # The program may give up a held answer (the page was left):
                # writing into the closed connection is no failure of the test.
                try:
                    super().handle()
                except (BrokenPipeError, ConnectionResetError):
                    pass

        handler = functools.partial(Handler, directory=directory)
        self.server = http.server.ThreadingHTTPServer((host, 0), handler)
        self.host = host
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return f"http://{self.host}:{self.port}/{path.lstrip('/')}"

    def hold(self, path):
        """From now on answers to `path` (e.g. "/slow.svg", any query) wait."""
        self.fresh(path)
        self._gates[path] = threading.Event()

    def fresh(self, path):
        """Answers to `path` are not to be kept by the engine's cache."""
        self._fresh.add(path)

    def release(self, path):
        """Lets the held answers to `path` go, and every later one at once."""
        self._gates[path].set()

    def asked(self, path):
        """How many times `path` (any query) was asked for."""
        return sum(1 for r in self.requests if r.partition("?")[0] == path)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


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


_program_serial = itertools.count(1)
_running = []


class Program:
    """The real program, started as scripts/run starts it: the binary itself,
    with the desktop's environment (plus `env`) and `args`; its inspector on a
    port of its own and its stderr in a file of its own."""

    def __init__(self, env=None, args=None, binary=None):
        self.binary = binary or os.environ.get("WISPANE_BIN")
        if not self.binary:
            raise RuntimeError("WISPANE_BIN names no program")
        self.port = free_port()
        self.env = dict(os.environ, WEBKIT_INSPECTOR_HTTP_SERVER=f"127.0.0.1:{self.port}")
        self.env.update(env or {})
        self.args = list(args or [])
        self.stderr_path = os.path.join(desktop_root(), f"wispane-{next(_program_serial)}.stderr")
        self.process = None
        self._pages = {}
        self.data_dir = os.path.join(self.env.get("XDG_DATA_HOME", os.path.expanduser("~/.local/share")), DATA_FOLDER)

    # --- process ---

    def start(self):
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen([self.binary, *self.args], env=self.env, stderr=stderr,
                                            stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        _running.append(self)
        return self

    @property
    def pid(self):
        return self.process.pid

    @property
    def returncode(self):
        return None if self.process is None else self.process.poll()

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=20):
        """The exit status once the program ended; raises Timeout otherwise."""
        try:
            return self.process.wait(timeout=timeout * TIMEOUT_SCALE)
        except subprocess.TimeoutExpired:
            raise Timeout(f"the program did not end within {timeout} s") from None

    def stop(self):
        """Ends the program (SIGTERM, then SIGKILL) and answers its status."""
        for page in self._pages.values():
            page.close()
        self._pages.clear()
        if self.process is None:
            return None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self in _running:
            _running.remove(self)
        return self.process.returncode

    def stderr_text(self):
        try:
            with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def __enter__(self):
        if self.process is None:
            self.start()
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None:
            log(f"--- the scenario stopped on {kind.__name__}: {value}")
            log(f"--- program stderr ({self.stderr_path}) ---\n{self.stderr_text()}")
        self.stop()
        return False

    # --- pages ---

    def targets(self):
        """The web views: [{'id', 'url', 'title'}]."""
        try:
            found = inspector.targets(self.port)
        except OSError:
            return []
        return [{"id": path, "title": title, "url": url} for path, title, url in found]

    def _find(self, where):
        views = self.targets()
        if callable(where):
            hits = [t for t in views if where(t)]
        else:
            hits = [t for t in views if t["url"] == where]
            # The launcher's address is the start of every local view's address:
            # while the launcher is not listed (it is loading), a substring match
            # would answer the settings view instead.
            if not hits and where != LAUNCHER:
                hits = [t for t in views if where in t["url"]]
        if len(hits) > 1:
            raise LookupError(f"{len(hits)} web views match {where!r}: {[t['url'] for t in hits]}")
        if not hits:
            raise LookupError(f"no web view matches {where!r} (seen: {[t['url'] for t in views]})")
        return hits[0]

    def wait_target(self, where, timeout=30):
        """The one web view matching `where` (exact URL, else substring, else a
        predicate on the target dict), once it exists."""
        return wait_until(lambda: self._find(where), timeout, f"a web view matching {where!r}")

    def page(self, where, timeout=30):
        """A kept inspector session (inspector.Page) with the matching view, for
        console events and protocol commands."""
        return self._session(self.wait_target(where, timeout))

    def _session(self, target):
        page = self._pages.get(target["id"])
        if page is None:
            page = inspector.Page(self.port, target["id"], timeout=20 * TIMEOUT_SCALE)
            self._pages[target["id"]] = page
        return page

    def eval(self, where, js, timeout=30):
        """The JSON value of `js` in the matching view, a promise's once settled;
        raises PageError with the thrown or rejected text. Waits for the view to
        exist; a dropped inspector connection is opened again and the script
        run again."""
        deadline = time.monotonic() + timeout * TIMEOUT_SCALE
        while True:
            target = self.wait_target(where, max(1.0, deadline - time.monotonic()))
            try:
                return self._session(target).evaluate(js)
            except inspector.EvalError as error:
                raise PageError(str(error)) from None
            except (OSError, ConnectionError, TimeoutError, RuntimeError) as error:
                stale = self._pages.pop(target["id"], None)
                if stale:
                    stale.close()
                if time.monotonic() > deadline or not self.running():
                    raise
                log(f"note the inspector session broke ({error}); opening it again")
                time.sleep(0.3)

    def invoke(self, where, command, args=None, timeout=30):
        """Calls a command exactly as a page calls it (window.__wispaneInvoke);
        answers its value or raises PageError with the refusal's text."""
        script = ("(async () => { try { return {ok: await window.__wispaneInvoke(%s, %s)}; }"
                  " catch (e) { return {error: String(e && e.message !== undefined ? e.message : e)}; } })()"
                  % (json.dumps(command), json.dumps(args if args is not None else {})))
        answer = self.eval(where, script, timeout) or {}
        if "error" in answer:
            raise PageError(answer["error"])
        return answer.get("ok")

    def element_centre(self, where, selector):
        """The centre of the element in its view's viewport (CSS pixels, which
        are the screen's at scale 1); add the view's place on the screen."""
        return self.eval(where, "(() => { const e = document.querySelector(%s); if (!e) return null;"
                         " const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];"
                         " })()" % json.dumps(selector))

    def open_window(self, url, title, timeout=40):
        """Opens a browser window as the launcher does (open_browser) and waits
        until it shows titled `title`; answers (the command's reply, Win)."""
        reply = self.invoke(LAUNCHER, "open_browser", {"url": url})
        win = wait_until(lambda: x.windows("^" + re.escape(title) + "$", visible_only=True), timeout,
                         f"a browser window titled {title!r}")[0]
        return reply, win

    def toolbar(self, browser_id):
        """The `where` of a browser's toolbar page."""
        return f"index.html?view=browser&browserId={browser_id}"

    def wait_launcher(self, timeout=60):
        """Waits until the launcher's page is loaded and has its bridge."""
        self.wait_target(LAUNCHER, timeout)
        wait_until(lambda: self.eval(LAUNCHER, "document.readyState === 'complete' && "
                                     "typeof window.__wispaneInvoke === 'function' && "
                                     "!!document.documentElement.dataset.view", timeout=10),
                   timeout, "the launcher page to load")
        return self

    def web_processes(self):
        """{pid: start time} of the program's web processes: its descendants
        (a sandboxed one runs under the sandbox's own processes) that are the
        engine's web process itself."""
        parents, starts, programs = {}, {}, {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    programs[int(entry)] = os.path.basename(f.read().split(b"\0")[0])
            except (OSError, IndexError):
                continue
            parents[int(entry)], starts[int(entry)] = int(fields[1]), int(fields[19])

        def descends(pid):
            for _ in range(16):
                pid = parents.get(pid)
                if pid == self.pid:
                    return True
                if pid is None:
                    return False
            return False

        return {pid: starts[pid] for pid, program in programs.items()
                if program == b"WebKitWebProcess" and pid in parents and descends(pid)}

    # --- files ---

    def _read_json(self, name):
        try:
            with open(os.path.join(self.data_dir, name), encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, json.JSONDecodeError):
            return None

    def app_data(self):
        """app-data.json, parsed (None while missing or unreadable)."""
        return self._read_json("app-data.json")

    def window_state(self):
        """window-state.json, parsed (None while missing or unreadable)."""
        return self._read_json("window-state.json")


def settled_geometry(win_id, before, timeout=20):
    """The window's geometry once it differs from `before` and holds still."""
    def changed_and_still():
        first = x.geometry(win_id)
        if first == before:
            return None
        time.sleep(0.3)
        return first if x.geometry(win_id) == first else None
    return wait_until(changed_and_still, timeout, "the window to take a new size")


def _stop_all():
    for p in list(_running):
        p.stop()


atexit.register(_stop_all)


def _run(*args, timeout=15, check=False):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout * TIMEOUT_SCALE, check=check)


def _run_bytes(*args, timeout=30):
    return subprocess.run(args, capture_output=True, timeout=timeout * TIMEOUT_SCALE, check=True).stdout


class Win:
    def __init__(self, id, title, x, y, w, h, visible):
        self.id, self.title, self.x, self.y, self.w, self.h, self.visible = id, title, x, y, w, h, visible

    @property
    def centre(self):
        return (self.x + self.w // 2, self.y + self.h // 2)

    def __repr__(self):
        return (f"Win(0x{self.id:x} {self.title!r} {self.w}x{self.h}+{self.x}+{self.y}"
                f"{'' if self.visible else ' hidden'})")


class _X:
    """The X display as a user sees and drives it."""

    def _info(self, window):
        out = _run("xwininfo", "-id", str(window)).stdout
        fields = {}
        for line in out.splitlines():
            m = re.match(r'xwininfo: Window id: 0x[0-9a-fA-F]+ "(.*)"$', line)
            if m:
                fields["title"] = m.group(1)
                continue
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return fields

    def geometry(self, window):
        """(x, y, w, h) of the window's client area on the screen."""
        f = self._info(window)
        return (int(f["Absolute upper-left X"]), int(f["Absolute upper-left Y"]), int(f["Width"]), int(f["Height"]))

    def title(self, window):
        return _run("xdotool", "getwindowname", str(window)).stdout.rstrip("\n")

    def window(self, window):
        f = self._info(window)
        if "Width" not in f:
            return None
        return Win(int(window), f.get("title", ""), int(f["Absolute upper-left X"]), int(f["Absolute upper-left Y"]),
                   int(f["Width"]), int(f["Height"]), f.get("Map State") == "IsViewable")

    def windows(self, name_regex=".*", visible_only=False):
        """The named windows whose title matches (window-manager frames have no
        name), as Win; one xwininfo per window."""
        args = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else []) + ["--name", name_regex]
        for _ in range(5):
            out = _run(*args)
            # A window destroyed while xdotool walks the tree makes it stop
            # with an X error and a partial list; walk again.
            if "X Error" not in out.stderr and "BadWindow" not in out.stderr:
                break
            time.sleep(0.1)
        ids = [int(w) for w in out.stdout.split()]
        found = []
        for w in sorted(set(ids)):
            win = self.window(w)
            # xdotool matches without regard to case; titles are compared exactly.
            if win is not None and re.search(name_regex, win.title):
                found.append(win)
        return found

    def prop(self, window, name):
        """The raw value text of one property of the window ('' when unset)."""
        out = _run("xprop", "-id", str(window), name).stdout.strip()
        if "not found" in out or "no such atom" in out or "=" not in out and ":" not in out:
            return ""
        return out.split("=", 1)[1].strip() if "=" in out else out.split(":", 1)[1].strip()

    def wm_state(self, window):
        """The _NET_WM_STATE atoms of the window, e.g. {'_NET_WM_STATE_ABOVE'}."""
        return {a.strip() for a in self.prop(window, "_NET_WM_STATE").split(",") if a.strip()}

    def stacking(self):
        """The managed windows from bottom to top (_NET_CLIENT_LIST_STACKING)."""
        value = _run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").stdout
        return [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", value)]

    def active(self):
        out = _run("xdotool", "getactivewindow").stdout.strip()
        return int(out) if out else None

    def pointer(self):
        out = _run("xdotool", "getmouselocation", "--shell").stdout
        vals = dict(line.split("=", 1) for line in out.split())
        return int(vals["X"]), int(vals["Y"])

    def screen_size(self):
        out = _run("xdotool", "getdisplaygeometry").stdout.split()
        return int(out[0]), int(out[1])

    def work_area(self):
        out = _run("xprop", "-root", "_NET_WORKAREA").stdout
        numbers = [int(n) for n in out.split("=", 1)[1].replace(",", " ").split()[:4]]
        return tuple(numbers)

    def click(self, x, y, button=1):
        self.move(x, y)
        _run("xdotool", "click", str(button), check=True)

    def move(self, x, y):
        """Moves the pointer and waits until the server has it there (xdotool's
        own --sync waits forever when the pointer is there already)."""
        x, y = int(x), int(y)
        _run("xdotool", "mousemove", str(x), str(y), check=True)
        wait_until(lambda: self.pointer() == (x, y), 10, f"the pointer at {x}, {y}", step=0.02)

    def drag(self, start, end, steps=12, button=1, hold=0.0):
        """Presses at start, moves to end in steps and releases. `hold`: seconds
        the button stays down before the first step, as a hand holds it before
        moving (a drag the window manager takes over starts only once the page
        has asked for it)."""
        (x1, y1), (x2, y2) = start, end
        self.move(x1, y1)
        _run("xdotool", "mousedown", str(button), check=True)
        time.sleep(hold)
        for i in range(1, steps + 1):
            self.move(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps)
            time.sleep(0.02)
        _run("xdotool", "mouseup", str(button), check=True)

    def key(self, keys):
        """Presses and releases a key chord, e.g. 'ctrl+alt+b' or 'Return';
        several, blank-separated, one after the other 30 ms apart."""
        keys = keys.split()
        _run("xdotool", "key", *(["--delay", "30"] if len(keys) > 1 else []), *keys, check=True)

    def keydown(self, keys):
        _run("xdotool", "keydown", keys, check=True)

    def keyup(self, keys):
        _run("xdotool", "keyup", keys, check=True)

    def type(self, text, delay_ms=25):
        """Types text into the focused window, key by key."""
        _run("xdotool", "type", "--delay", str(delay_ms), "--", text, timeout=30 + len(text) * delay_ms / 1000,
             check=True)

    def activate(self, window):
        """Asks the window manager to activate the window (as a click on its
        taskbar entry does) and waits until it is the active one."""
        _run("xdotool", "windowactivate", str(window))
        wait_until(lambda: self.active() == int(window), 10, f"window 0x{int(window):x} to be active")

    def close(self, window):
        """The window manager's close, as a user gives it: the window activated
        and Alt+F4 pressed (openbox's binding for Close)."""
        self.activate(window)
        self.key("alt+F4")

    def screenshot(self, path):
        _run("import", "-window", "root", path, timeout=30, check=True)
        return path

    def pixel(self, x, y):
        """(r, g, b) of the screen at x, y, as it shows."""
        out = _run("import", "-window", "root", "-crop", f"1x1+{int(x)}+{int(y)}", "-depth", "8", "txt:-",
                   timeout=30, check=True).stdout
        m = re.search(r"#([0-9A-Fa-f]{6})", out)
        if not m:
            raise RuntimeError(f"no pixel in {out!r}")
        v = m.group(1)
        return int(v[0:2], 16), int(v[2:4], 16), int(v[4:6], 16)

    def region(self, x, y, w, h):
        """The screen's pixels in the rectangle, as rows of (r, g, b) bytes."""
        return _run_bytes("import", "-window", "root", "-crop", f"{int(w)}x{int(h)}+{int(x)}+{int(y)}",
                          "-depth", "8", "rgb:-")

    def clipboard(self):
        """The X clipboard's text ('' when nothing offers text)."""
        out = _run("xclip", "-o", "-selection", "clipboard")
        return out.stdout if out.returncode == 0 else ""


x = _X()


class _Tray:
    """The program's AppIndicator menu (dbusmenu) over the private session bus,
    as the panel that shows it reads and clicks it."""

    ITEM_PATH = "/org/ayatana/NotificationItem/wispane"

    def _call(self, dest, path, method, *args, timeout=10):
        out = _run("gdbus", "call", "--session", "--timeout", str(timeout), "--dest", dest, "--object-path", path,
                   "--method", method, *args, timeout=timeout + 5)
        if out.returncode != 0:
            raise RuntimeError(f"{method} on {dest}: {out.stderr.strip()}")
        return out.stdout

    def _locate(self):
        names = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames")
        for name in re.findall(r"'(:[0-9.]+)'", names):
            try:
                menu = self._call(name, self.ITEM_PATH, "org.freedesktop.DBus.Properties.Get",
                                  "org.kde.StatusNotifierItem", "Menu", timeout=3)
            except (RuntimeError, subprocess.TimeoutExpired):
                continue
            m = re.search(r"objectpath '([^']+)'", menu)
            if m:
                return name, m.group(1)
        raise LookupError("no tray icon on the session bus")

    def layout(self):
        """[(item id, label or '---' for a separator, properties text)] in menu order."""
        dest, path = self._locate()
        text = self._call(dest, path, "com.canonical.dbusmenu.GetLayout", "0", "int32 -1", "@as []")
        items = []
        for m in re.finditer(r"<\((\d+), \{(.*?)\}, @?av \[", text):
            item_id, props = int(m.group(1)), m.group(2)
            if "'type': <'separator'>" in props:
                items.append((item_id, "---", props))
                continue
            label = re.search(r"'label': <(?:'((?:[^'\\]|\\.)*)'|\"((?:[^\"\\]|\\.)*)\")>", props)
            if label:
                items.append((item_id, label.group(1) if label.group(1) is not None else label.group(2), props))
        return dest, path, items

    def items(self):
        """The menu's labels in order, '---' for a separator."""
        return [label for _id, label, _props in self.layout()[2]]

    def activate(self, label):
        """Clicks the item with that label, as the panel does."""
        dest, path, items = self.layout()
        ids = [item_id for item_id, l, _ in items if l == label]
        if not ids:
            raise LookupError(f"no tray item {label!r} (items: {[l for _, l, _ in items]})")
        self._call(dest, path, "com.canonical.dbusmenu.Event", str(ids[0]), "'clicked'", "<int32 0>",
                   "uint32 0")


tray = _Tray()
