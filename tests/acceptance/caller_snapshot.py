#!/usr/bin/env python3
"""A page that posts commands as it is left and sends its view back: the
commands are judged by the page that sent them, not by the page the view shows
by the time a check runs. Round after round a remote page posts open_browser
and new_browser in its pagehide handler and calls history.back(); no window
opens.

Where the race is set up: in the launcher, when it can be sent to a remote page
at all (the rule that keeps the program's own views on the local origin
refuses that, and then this part checks that the launcher stays on its page);
and in a browser window's content view, going back to the remote page before."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

ROUNDS = 15
POSTS = "open_browser,new_browser"

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))


def arrived(round_):
    """The race page of this round is shown: it asks for this address once it has loaded."""
    return f"/plain.html?arrived={round_}" in srv.requests


def admitted():
    """Posts that got through: each would open a window on plain.html?from=pagehide."""
    return sorted(path for path in srv.requests if "from=pagehide" in path)


def run_rounds(p, where, home_ready, what):
    """Sends the view at `where` to the race page and waits until it is back
    home, ROUNDS times; answers how many rounds reached the race page."""
    reached = 0
    for round_ in range(ROUNDS):
        race = srv.url(f"pagehide_post.html?post={POSTS}&round={round_}")
        p.eval(where, f"location.href = {json.dumps(race)}; true")
        # Waiting for the race page to be shown, not merely requested: until it
        # is, the view still shows its own page and would count as back home.
        try:
            desk.wait_until(lambda: arrived(round_), 15, f"{what} to show the race page")
        except desk.Timeout:
            return reached
        reached += 1
        # A post that got through ends the rounds: the check below reports it.
        desk.wait_until(lambda: admitted() or home_ready(), 30, f"{what} to be back on its page (round {round_})")
        if admitted():
            break
    return reached


with desk.Program() as p:
    p.wait_launcher()

    # The launcher: local, labelled "main" — the view whose own commands a page would want.
    # It is followed by its inspector target, whatever page it shows.
    launcher_id = p.wait_target(desk.LAUNCHER)["id"]
    launcher = lambda t: t["id"] == launcher_id  # noqa: E731

    def launcher_home():
        return p.eval(launcher, "location.href === %s && document.readyState === 'complete'"
                      % json.dumps(desk.LAUNCHER))
    reached = run_rounds(p, launcher, launcher_home, "the launcher")
    if reached == 0:
        c.check(desk.stays(lambda: p.eval(launcher, "location.href") == desk.LAUNCHER, 1.0),
                "the launcher cannot be sent to a remote page, so the race cannot be set up there")
    elif not admitted():
        c.equal(reached, ROUNDS, "every round took the launcher to the remote page and back")
    c.check(desk.stays(lambda: not admitted(), 5.0), f"no command posted as the page was left got through "
            f"(admitted: {admitted()})")
    c.equal(p.invoke(launcher, "list_browser_windows", {}), [], "no browser window was opened")

    # A content view going back to the remote page it came from.
    start = srv.url("plain.html?start")
    c.equal(p.invoke(launcher, "open_browser", {"url": start})["browserId"], 1, "browser window 1 opens")
    content_id = p.wait_target(start)["id"]
    content = lambda t: t["id"] == content_id  # noqa: E731

    def content_home():
        return p.eval(content, "location.href === %s && document.readyState === 'complete'" % json.dumps(start))
    desk.wait_until(content_home, what="its page to load")
    c.equal(run_rounds(p, content, content_home, "the content view"), ROUNDS,
            "every round took the content view to the race page and back")
    c.check(desk.stays(lambda: not admitted(), 5.0), f"no command posted as the content page was left got through "
            f"(admitted: {admitted()})")
    c.equal([w["browserId"] for w in p.invoke(launcher, "list_browser_windows", {})], [1],
            "only browser window 1 is open")
    c.check(p.running(), "the program still runs")

sys.exit(c.done())
