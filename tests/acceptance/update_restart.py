#!/usr/bin/env python3
"""An update installed from the settings page is what runs after the restart.

The program under test is a link of the real program whose compiled update
source is https://127.0.0.1:<port>/release.json with a test key
(tests/cmake/update_restart.cmake). It is copied into an install folder of its
own and started from there. The server (a test CA's certificate for 127.0.0.1)
offers version 0.2.0: a stand-in program signed with the test key that writes
down its path and arguments. After install_update from the settings page, the
stand-in must be what runs, from the installed path, with the launch's arguments.
"""
import base64
import json
import os
import platform
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "integration", "updater", "https_server.py")
PORT = int(os.environ["WISPANE_UPDATE_TEST_PORT"])
MINISIGN = os.environ.get("WISPANE_MINISIGN", "minisign")

c = desk.Checks()
work = os.path.join(desk.desktop_root(), "update")
www = os.path.join(work, "www")
install = os.path.join(work, "install")
os.makedirs(www)
os.makedirs(install)


def tool(*args):
    subprocess.run(args, check=True, cwd=work, stdin=subprocess.DEVNULL, capture_output=True)


# A CA and its certificate for 127.0.0.1; the program trusts the CA through SSL_CERT_FILE.
ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
tool("openssl", "req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=test-ca",
     "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
with open(os.path.join(work, "server.ext"), "w") as f:
    f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
            "extendedKeyUsage=serverAuth\n")
tool("openssl", "req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
tool("openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
     "-out", "server.pem", "-days", "2", "-extfile", "server.ext")

# The new version: a stand-in that writes down where it runs from and with what.
marker = os.path.join(work, "new-version-ran")
package = os.path.join(www, "wispane-0.2.0")
with open(package, "w") as f:
    f.write('#!/bin/sh\nprintf "%s\\n" "$0" "$@" > "$WISPANE_UPDATE_MARKER"\n')
tool(MINISIGN, "-S", "-s", os.environ["WISPANE_UPDATE_TEST_KEY"], "-m", package, "-x", package + ".minisig")
with open(package + ".minisig", "rb") as f:
    signature = base64.b64encode(f.read()).decode()
platform_key = "linux-" + platform.machine()
with open(os.path.join(www, "release.json"), "w") as f:
    json.dump({"version": "0.2.0", "notes": "测试版本", "pub_date": "2026-12-01T08:00:00Z",
               "platforms": {platform_key: {"url": f"https://127.0.0.1:{PORT}/wispane-0.2.0",
                                            "signature": signature}}}, f)

program = os.path.join(install, "wispane")
shutil.copy2(os.environ["WISPANE_BIN"], program)
os.chmod(program, 0o755)

server = subprocess.Popen([sys.executable, SERVER, "--root", www, "--cert", os.path.join(work, "server.pem"),
                           "--key", os.path.join(work, "server.key"), "--port", str(PORT)],
                          stdout=subprocess.PIPE, text=True)
try:
    line = server.stdout.readline()
    if not line.startswith("PORT "):
        c.check(False, f"the update server listens on 127.0.0.1:{PORT} (it said {line!r})")
        sys.exit(c.done())

    env = {"SSL_CERT_FILE": os.path.join(work, "ca.pem"), "WISPANE_UPDATE_MARKER": marker}
    for proxy in ("http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        os.environ.pop(proxy, None)
    with desk.Program(binary=program, env=env, args=["kept-argument"]) as p:
        p.wait_launcher()
        p.wait_target(desk.SETTINGS)
        offered = p.invoke(desk.SETTINGS, "check_for_updates", {}, timeout=60)
        c.check(offered.get("available") is True and offered.get("version") == "0.2.0",
                f"the settings page is offered 0.2.0 ({offered})")
        # The command answers only when it fails; a success restarts the program.
        p.eval(desk.SETTINGS, "window.__wispaneInvoke('install_update', {}).then("
               "() => { window.__installOutcome = 'answered'; }, e => { window.__installOutcome = String(e); }); 1")
        try:
            desk.wait_until(lambda: os.path.exists(marker) and open(marker).read().endswith("\n"), 90,
                            "the new version to run")
        except desk.Timeout:
            outcome = p.eval(desk.SETTINGS, "window.__installOutcome || 'no answer'") if p.running() else "ended"
            c.check(False, f"the new version ran after install_update (the command: {outcome})")
        else:
            ran = open(marker).read().splitlines()
            c.equal(ran[0], program, "the restart ran the installed path")
            c.equal(ran[1:], ["kept-argument"], "with the launch's arguments")
            c.equal(p.wait_exit(30), 0, "the process is the new version's and it ended")
        with open(program, "rb") as f:
            with open(package, "rb") as g:
                c.check(f.read() == g.read(), "the installed file is the new package")
finally:
    server.terminate()
    server.wait()

sys.exit(c.done())
