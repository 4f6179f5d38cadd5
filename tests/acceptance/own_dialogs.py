#!/usr/bin/env python3
"""The questions of the program's own pages come in the program's own
dialogs: titled "Wispane", modal to the window whose page asked, with the
buttons 取消 and 确定, and the page gets what was chosen there. A remote page's
question keeps the engine's own, drawn in its view under its address."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("plain.html")


def dialogs():
    return [w for w in desk.x.windows(".*", visible_only=True)
            if "_NET_WM_WINDOW_TYPE_DIALOG" in desk.x.prop(w.id, "_NET_WM_WINDOW_TYPE")]


def dialog_for(parent):
    found = desk.wait_until(dialogs, what="a dialog")
    c.equal(len(found), 1, "one dialog")
    box = found[0]
    c.equal(box.title, "Wispane", "the dialog's title")
    c.check(f"0x{parent.id:x}" in desk.x.prop(box.id, "WM_TRANSIENT_FOR"), "the dialog belongs to the asking window")
    c.check("_NET_WM_STATE_MODAL" in desk.x.wm_state(box.id), "the dialog is modal")
    return box


# The two buttons share the dialog's bottom row: 取消 on the left, 确定 on the right.
def press(box, label):
    x = box.x + box.w * (0.27 if label == "取消" else 0.73)
    desk.x.click(x, box.y + box.h - 22)
    desk.wait_until(lambda: not dialogs(), what=f"the dialog to close after {label}")


def click_button(p, launcher, selector):
    """Clicks a launcher button where it is now: the window list refreshes on
    its own and can move the page between two clicks."""
    x, y = button(p, selector)
    desk.x.click(launcher.x + x, launcher.y + y)


def button(p, selector):
    return p.eval(desk.LAUNCHER, "(() => { const e = document.querySelector(%r); e.scrollIntoView({ block: 'center' });"
                                 " const r = e.getBoundingClientRect();"
                                 " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()"
                  % selector)


def categories(p):
    return [k["title"] for k in (p.app_data() or {}).get("bookmarkCategories", [])]


with desk.Program() as p:
    p.wait_launcher()
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher window")[0]
    known = categories(p)

    # prompt(): 确定 with a typed name creates the category; 取消 sends nothing.
    click_button(p, launcher, "#add-category-button")
    box = dialog_for(launcher)
    desk.x.type("Reading")
    press(box, "确定")
    desk.wait_until(lambda: "Reading" in categories(p), what="the new category in app-data.json")
    desk.wait_until(lambda: "Reading" in p.eval(desk.LAUNCHER, "document.querySelector('#bookmark-category-list')"
                                               ".textContent"), what="the new category in the launcher")
    click_button(p, launcher, "#add-category-button")
    box = dialog_for(launcher)
    desk.x.type("Other")
    press(box, "取消")
    c.check(desk.stays(lambda: categories(p) == known + ["Reading"], 1.0), "a cancelled prompt creates nothing")

    # confirm(): "关闭全部" with a window open; 取消 keeps it, 确定 closes it.
    p.invoke(desk.LAUNCHER, "open_browser", {"url": address})
    window = desk.wait_until(lambda: desk.x.windows("^普通网页$", visible_only=True), 40, "the browser window")[0]
    # The browser window sits over the launcher; put it beside it.
    desk._run("xdotool", "windowmove", str(window.id), str(launcher.x + launcher.w + 20), str(launcher.y))
    desk.wait_until(lambda: desk.x.window(window.id).x > launcher.x + launcher.w, what="the browser window aside")
    # The launcher's list takes the window in at its next refresh, and the row
    # it adds moves the bulk buttons above it; a user clicks once it is listed.
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, "[...document.querySelectorAll('#window-list .window-title')]"
                                                 ".map((e) => e.textContent)") == ["普通网页"],
                    what="the window in the launcher's list")
    click_button(p, launcher, "#close-all-windows-button")
    box = dialog_for(launcher)
    press(box, "取消")
    c.check(desk.stays(lambda: desk.x.windows("^普通网页$", visible_only=True), 1.0), "取消 keeps the window")
    click_button(p, launcher, "#close-all-windows-button")
    box = dialog_for(launcher)
    press(box, "确定")
    desk.wait_until(lambda: not desk.x.windows("^普通网页$", visible_only=True), what="确定 to close the window")
    desk.wait_until(lambda: p.eval(desk.LAUNCHER, "document.querySelector('#form-message').textContent") == "已关闭全部窗口",
                    what="the launcher's report")

    # A remote page's question is not passed off as the program's: the engine
    # asks it inside the page's own view, under the page's address.
    p.invoke(desk.LAUNCHER, "open_browser", {"url": address})
    desk.wait_until(lambda: desk.x.windows("^普通网页$", visible_only=True), 40, "the browser window")
    p.eval(address, "setTimeout(() => confirm('来自网页'), 0), 1")
    c.check(desk.stays(lambda: not dialogs(), 2.0), "the remote page's question opens no program dialog")
    c.check("Failed" not in p.stderr_text(), "the program reported no failure")

sys.exit(c.done())
