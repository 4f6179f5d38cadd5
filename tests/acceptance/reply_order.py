#!/usr/bin/env python3
"""A command's reply reaches the page with exactly the members, in the order,
that the program wrote: the settings as searchEngine, shortcut,
themePreference, keepRunningAfterLastWindow; a history entry as id, url,
title, visitedAt."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("plain.html")

with desk.Program() as p:
    p.wait_launcher()
    # Object.keys in the page itself: the order the page's own code sees.
    keys = "(async (cmd) => { const v = await window.__wispaneInvoke(cmd, {}); " \
           "return Array.isArray(v) ? v.map((e) => Object.keys(e)) : Object.keys(v); })(%s)"
    settings_order = ["searchEngine", "shortcut", "themePreference", "keepRunningAfterLastWindow"]
    for where in (desk.LAUNCHER, desk.SETTINGS):
        c.equal(p.eval(where, keys % '"get_app_settings"'), settings_order, f"the settings' members in {where}")
    c.equal(p.invoke(desk.LAUNCHER, "get_app_settings", {}),
            {"searchEngine": "bing", "shortcut": "Ctrl+Alt+B", "themePreference": "system",
             "keepRunningAfterLastWindow": True}, "the default settings")

    p.invoke(desk.LAUNCHER, "open_browser", {"url": address})
    # The file is written before the program's memory takes the change: the
    # list is asked for until it has the visit.
    entries = desk.wait_until(lambda: p.eval(desk.LAUNCHER, keys % '"list_history"'), what="the visit to be listed")
    c.equal(entries, [["id", "url", "title", "visitedAt"]], "a history entry's members")
    # The toolbar reads the same settings, in the same order.
    c.equal(p.eval("index.html?view=browser&browserId=1", keys % '"get_app_settings"'), settings_order,
            "the settings' members in a toolbar")

sys.exit(c.done())
