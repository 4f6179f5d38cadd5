#!/usr/bin/env python3
"""A page hands mail and phone links to the user's programs only when the user
pressed in it, one link per press: a page that sends itself to mailto: and tel:
addresses, or opens them as pop-ups, with nobody touching it starts nothing; a
click on a mailto link starts the mail program once with that link; a click
that makes the page send a burst of links starts it once more, not once per
link. Each link refused says so on standard error. The page stays where it was
throughout."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from addressing import click_in_content, open_from_launcher  # noqa: E402

c = desk.Checks()

# The user's mail and phone program: a script that notes each link it is given.
root = desk.desktop_root()
record = os.path.join(root, "external-links.txt")
handler = os.path.join(root, "external-handler.sh")
with open(handler, "w") as f:
    f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % record)
os.chmod(handler, 0o755)
applications = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
os.makedirs(applications, exist_ok=True)
with open(os.path.join(applications, "test-links.desktop"), "w") as f:
    f.write("[Desktop Entry]\nType=Application\nName=Test Links\nExec=%s %%u\n"
            "MimeType=x-scheme-handler/mailto;x-scheme-handler/tel;x-scheme-handler/sms;\n" % handler)
with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
    f.write("[Default Applications]\n" + "".join(f"x-scheme-handler/{s}=test-links.desktop\n"
                                                for s in ("mailto", "tel", "sms")))


def launched():
    try:
        with open(record, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def refused(scheme):
    """How many links of `scheme` the program said it refused for want of a press."""
    return p.stderr_text().count(f"EXTERNAL_PROTOCOL_ERROR scheme={scheme} error=没有用户操作\n")


srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("external.html")

with desk.Program() as p:
    p.wait_launcher()
    window = open_from_launcher(p, address, "外部链接")

    p.eval(address, "for (let i = 0; i < 10; i++) setTimeout(() => { location.href = 'mailto:self' + i +"
                    " '@example.com'; window.open('tel:+49' + i); window.open('sms:+49' + i); }, i * 30); true")
    c.check(desk.stays(lambda: launched() == [], 3), "links the page sends by itself start no program")
    c.wait(lambda: all(refused(s) for s in ("mailto", "tel", "sms")),
           "and they are refused on standard error with the reason")
    before_click = refused("mailto") + refused("tel")

    click_in_content(p, address, window, "#mail")
    c.wait(lambda: launched() == ["mailto:clicked@example.com"], "a click on the mailto link starts the mail "
           "program with it")

    click_in_content(p, address, window, "#burst")
    c.wait(lambda: len(launched()) == 2, "a click that sends a burst of links starts one more")
    c.check(desk.stays(lambda: len(launched()) == 2, 3), "and only one: " + repr(launched()))
    c.check(refused("mailto") + refused("tel") > before_click, "the burst's other links are refused on standard "
            "error")
    c.check(launched()[1] in [f"mailto:burst{i}@example.com" for i in range(5)] + ["tel:+4930123"],
            "the one started is one of the burst's links")
    c.equal(p.eval(address, "location.href"), address, "the page stays where it was")

    desk.tray.activate("退出")
    c.equal(p.wait_exit(30), 0, "the program quits from the tray")

sys.exit(c.done())
