#!/usr/bin/env python3
"""Every local page under its content-security policy, in the real program:
the launcher, the settings window, a browser window's toolbar and one of its
borders each arrive with the policy header, load without any policy violation,
and refuse an inline script and an inline style put into them."""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

POLICY = {
    "default-src": ["'self'"],
    "img-src": ["'self'", "data:", "https:", "http:"],
    "style-src": ["'self'"],
    "connect-src": ["ipc:", "wispane://ipc.localhost"],
}


def directives(header):
    """The policy as {directive: sources}; script-src is checked on its own:
    'self' plus the hashes of the program's own start-up scripts, nothing that
    lets other inline script run."""
    out = {}
    for part in (header or "").split(";"):
        words = part.split()
        if words:
            out[words[0]] = words[1:]
    script = out.pop("script-src", None)
    return out, script

# An inline style attribute and an inline script, added the way injected
# markup would arrive; the page hears of each refusal.
INJECT = """new Promise((resolve) => {
  const seen = [];
  document.addEventListener("securitypolicyviolation", (e) => seen.push(e.violatedDirective));
  const styled = document.createElement("div");
  styled.setAttribute("style", "color: rgb(255, 0, 0)");
  document.body.append(styled);
  const script = document.createElement("script");
  script.textContent = "window.__injectedRan = true";
  document.body.append(script);
  setTimeout(() => {
    const red = getComputedStyle(styled).color === "rgb(255, 0, 0)";
    styled.remove(); script.remove();
    resolve(JSON.stringify({seen, ran: window.__injectedRan === true, red}));
  }, 500);
})"""

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))


def reload_and_watch(page, url):
    """Reloads the page with the console and the network watched; answers the
    document's response headers and the security messages of the load."""
    page.send("Console.enable")
    page.send("Network.enable")
    page.events.clear()
    # The old document stays "complete" for a moment after the reload starts.
    page.evaluate("window.__beforeReload = true")
    page.send("Page.reload", {"ignoreCache": True})
    deadline = time.monotonic() + 30 * desk.TIMEOUT_SCALE
    response = None
    while response is None and time.monotonic() < deadline:
        page.pump(0.3)
        for e in page.events:
            if e.get("method") == "Network.responseReceived" and e["params"]["response"]["url"] == url:
                response = e["params"]["response"]
    page.wait_until("window.__beforeReload !== true && document.readyState === 'complete' && "
                    "!!document.documentElement.dataset.view")
    page.pump(0.5)  # messages of the page's first scripts
    headers = {k.lower(): v for k, v in (response or {}).get("headers", {}).items()}
    security = [m.get("text") for m in page.console_messages() if m.get("source") == "security"]
    return headers, security


with desk.Program() as p:
    p.wait_launcher()
    p.open_window(srv.url("named.html?csp"), "页面 csp")
    views = [
        ("launcher", desk.LAUNCHER),
        ("settings", desk.SETTINGS),
        ("toolbar", desk.ORIGIN + "index.html?view=browser&browserId=1"),
        ("border", desk.ORIGIN + "index.html?view=resize&browserId=1&direction=west"),
    ]
    for name, url in views:
        page = p.page(url)
        headers, security = reload_and_watch(page, url)
        policy, script = directives(headers.get("content-security-policy"))
        c.equal(policy, POLICY, f"{name}: the policy header")
        c.check(script is None or (script[:1] == ["'self'"] and
                                   all(s.startswith("'sha256-") for s in script[1:])),
                f"{name}: scripts only from the program and its own hashed start-up scripts ({script})")
        c.equal(security, [], f"{name}: no policy violation while it loads and starts")
        probe = json.loads(page.evaluate(INJECT))
        c.check(any(d.startswith("style-src") for d in probe["seen"]) and not probe["red"],
                f"{name}: an injected inline style is refused ({probe['seen']})")
        c.check(not probe["ran"] and any(d.startswith("script-src") or d.startswith("default-src")
                                         for d in probe["seen"]),
                f"{name}: an injected inline script does not run")

sys.exit(c.done())
