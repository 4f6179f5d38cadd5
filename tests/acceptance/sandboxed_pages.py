#!/usr/bin/env python3
"""Every web process runs in the engine's sandbox: in a mount namespace of its
own, in which the user's home folder does not exist, so a remote page whose
process is taken over still cannot read the user's files. The program's own
pages and a remote page still load and work, and nothing is said on standard
error about the sandbox.

Where the sandbox cannot start (here: bubblewrap replaced, in a mount namespace
of the program's own, by one that fails as it does on a machine without user
namespaces) the program starts anyway, without it, and says so in one line.

A machine that carries the file by which the engine knows it runs inside a
Flatpak, with no Flatpak portal behind it, gets no sandbox from the engine
at all: there the program says so in one line, and the pages still work."""
import os
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

BWRAP = "/usr/bin/bwrap"
KEY = "SANDBOX_UNAVAILABLE"
FLATPAK_MARKER = "/.flatpak-info"


def mount_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/mnt")


def sees(pid, path):
    """Whether the process's own view of the file system has the path."""
    return os.path.exists(f"/proc/{pid}/root{path}")


def remote_page_works(p, address, what):
    p.invoke(desk.LAUNCHER, "open_browser", {"url": address})
    c.wait(lambda: p.eval(address, "document.readyState") == "complete", f"{what}: a remote page loads", timeout=60)
    c.equal(p.eval(address, "(localStorage.setItem('k', 'v'), localStorage.getItem('k'))"), "v",
            f"{what}: the remote page keeps its storage")


c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("plain.html")
home = os.path.expanduser("~")
secrets = [os.path.join(home, "private-note.txt"), os.path.join(home, "Documents", "letter.txt")]
for path in secrets:
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("for the user's eyes only\n")


def sandbox_lines(p):
    return [line for line in p.stderr_text().splitlines() if line.startswith(KEY)]


def flatpak_lines(lines):
    return [line for line in lines if FLATPAK_MARKER in line]


desk.log("--- the sandbox on")
with desk.Program() as p:
    p.wait_launcher()
    remote_page_works(p, address, "sandboxed")
    lines = sandbox_lines(p)
    # Decided by what the program found as it started: the file may come or go
    # on a machine while a scenario runs.
    claimed_flatpak = bool(flatpak_lines(lines))
    if claimed_flatpak:
        desk.log(f"--- {FLATPAK_MARKER} is on this machine: the engine starts no bubblewrap")
        c.equal(len(lines), 1, "one line says the sandbox is off")
    else:
        ui_namespace = mount_namespace(p.pid)
        # The local pages' process and the remote page's, at least.
        procs = desk.wait_until(lambda: len(p.web_processes()) >= 2 and sorted(p.web_processes()), 30,
                                "the web processes")
        for pid in procs:
            c.check(mount_namespace(pid) != ui_namespace, f"web process {pid} has a mount namespace of its own")
            # Read from the process's own root: the engine's files are there, the user's are not.
            c.check(sees(pid, "/usr/lib") and not sees(pid, home) and not any(sees(pid, s) for s in secrets),
                    f"web process {pid} sees the system but not the home folder {home}")
        c.equal(lines, [], "nothing is said about the sandbox")

desk.log("--- bubblewrap cannot make its namespaces")
fake = os.path.join(tempfile.mkdtemp(dir=desk.desktop_root()), "bwrap")
with open(fake, "w") as f:
    f.write("#!/bin/sh\necho 'bwrap: No permissions to create new namespace, likely because the kernel does not"
            " allow non-privileged user namespaces.' >&2\nexit 1\n")
os.chmod(fake, os.stat(fake).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
# The fake covers the real one only inside the program's own mount namespace.
own_namespace = ["unshare", "--mount", "--propagation", "private"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
wrapper = own_namespace + ["sh", "-c", f'mount --bind "$0" {BWRAP} && exec "$@"', fake]
with desk.Program(binary=wrapper[0], args=wrapper[1:] + [os.environ["WISPANE_BIN"]]) as p:
    p.wait_launcher()
    # The first run's window comes back too; this one opens another address.
    remote_page_works(p, address + "?unsandboxed", "without the sandbox")
    lines = sandbox_lines(p)
    c.equal(len(lines), 1, "one line says the sandbox is off")
    want = FLATPAK_MARKER if flatpak_lines(lines) else "namespace"
    c.check(lines and want in lines[0], f"it gives the reason ({lines})")
    c.check(all(mount_namespace(pid) == mount_namespace(p.pid) for pid in p.web_processes()),
            "the web processes run as the program does")

sys.exit(c.done())
