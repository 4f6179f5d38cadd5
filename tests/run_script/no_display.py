#!/usr/bin/env python3
"""scripts/run without a display it can reach says so at once and installs
and builds nothing; with one that answers it goes on to install and build.
The script runs from a copy whose setup-deps and configure-build only note
that they were called."""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "run")
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def free_display_number(after=699):
    for n in range(after + 1, 1000):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            probe = socket.socket(socket.AF_UNIX)
            try:
                probe.bind(f"\0/tmp/.X11-unix/X{n}")
                return n
            except OSError:
                continue
            finally:
                probe.close()
    raise RuntimeError("no free display number")


def tools_without_x_clients(folder):
    """A PATH of the few tools the script needs, without xdpyinfo or xset,
    with python3 or without it."""
    with_python = os.path.join(folder, "with-python")
    without_python = os.path.join(folder, "without-python")
    for path in (with_python, without_python):
        os.makedirs(path)
        for tool in ("bash", "dirname", "timeout", "id", "env"):
            os.symlink(shutil.which(tool), os.path.join(path, tool))
    os.symlink(sys.executable, os.path.join(with_python, "python3"))
    return with_python, without_python


with tempfile.TemporaryDirectory() as root:
    tree = os.path.join(root, "tree")
    os.makedirs(os.path.join(tree, "scripts"))
    shutil.copy(SOURCE, os.path.join(tree, "scripts", "run"))
    marker = os.path.join(root, "installed")
    for stub in ("setup-deps", "configure-build"):
        path = os.path.join(tree, "scripts", stub)
        with open(path, "w") as f:
            f.write(f"#!/bin/sh\necho {stub} >> {marker}\n")
        os.chmod(path, 0o755)
    os.makedirs(os.path.join(tree, "build"))
    program = os.path.join(tree, "build", "wispane")
    with open(program, "w") as f:
        f.write(f"#!/bin/sh\necho started >> {marker}\n")
    os.chmod(program, 0o755)

    with_python, without_python = tools_without_x_clients(os.path.join(root, "bin"))
    runtime = os.path.join(root, "runtime")
    os.makedirs(runtime)
    number = free_display_number()

    # Something that answers: an X server's abstract socket, a Wayland socket.
    x_server = socket.socket(socket.AF_UNIX)
    x_server.bind(f"\0/tmp/.X11-unix/X{number}")
    x_server.listen(8)
    wayland = socket.socket(socket.AF_UNIX)
    wayland.bind(os.path.join(runtime, "wayland-test"))
    wayland.listen(8)

    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    base["XDG_RUNTIME_DIR"] = runtime
    unused = f":{free_display_number(after=number)}"
    cases = [
        # (what, environment, PATH or None for the test's own, refusal text or None when it goes on)
        ("no display named", {}, None, "Wispane: no display is reachable (DISPLAY and WAYLAND_DISPLAY are unset)"),
        ("an X display nobody serves, asked with the X client", {"DISPLAY": unused}, None,
         f"Wispane: the display {unused} is not reachable"),
        ("an X display nobody serves, asked with python3", {"DISPLAY": unused}, with_python,
         f"Wispane: the display {unused} is not reachable"),
        ("an X display nobody serves, without python3", {"DISPLAY": unused}, without_python,
         f"Wispane: the display {unused} is not reachable"),
        ("a Wayland display nobody serves", {"WAYLAND_DISPLAY": "wayland-none"}, with_python,
         "Wispane: the display wayland-none is not reachable"),
        ("an X display that answers", {"DISPLAY": f":{number}"}, with_python, None),
        ("an X display that answers, as unix:N.0", {"DISPLAY": f"unix:{number}.0"}, with_python, None),
        ("a Wayland display that answers beside a dead X display",
         {"WAYLAND_DISPLAY": "wayland-test", "DISPLAY": unused}, with_python, None),
    ]
    for what, env, path, refusal in cases:
        if os.path.exists(marker):
            os.remove(marker)
        run_env = dict(base, **env)
        if path:
            run_env["PATH"] = path
        started = time.monotonic()
        done = subprocess.run(["bash", os.path.join(tree, "scripts", "run")], env=run_env,
                              capture_output=True, text=True, timeout=60)
        took = time.monotonic() - started
        steps = open(marker).read().split() if os.path.exists(marker) else []
        if refusal:
            check(done.returncode == 1 and done.stderr.strip() == refusal and not steps and took < 15,
                  f"{what}: refused at once ({took:.1f} s, status {done.returncode}, {done.stderr.strip()!r}, "
                  f"steps {steps})")
        else:
            check(done.returncode == 0 and steps == ["setup-deps", "configure-build", "started"],
                  f"{what}: installs, builds and starts (status {done.returncode}, {done.stderr.strip()!r}, "
                  f"steps {steps})")
    x_server.close()
    wayland.close()

print(f"{len(failures)} failed" if failures else "all passed", flush=True)
sys.exit(1 if failures else 0)
