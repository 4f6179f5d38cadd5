#!/usr/bin/env python3
"""A remote page in a browser window's content view posts every command of the
program, with well-formed arguments, straight to the message handler the
bridge uses: each is refused with its caller check's text. Hostile messages
(nesting 200,000 deep, 2 MiB, a key given twice, a NUL in the text or in the
name) get their own texts. Afterwards the program still runs and answers, no
window was opened and no file of the data folder changed."""
import hashlib
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

LOCAL = "远程网页无权调用本地命令"
SETTINGS = "远程网页无权调用设置命令"
NOT_LOCAL = "调用来源不是应用本地界面"
BAD_MESSAGE = "无效的命令调用消息"

# Every command, well-formed arguments, and the text a remote content page
# gets: the checks that look at the label first answer by label, all others by
# the page's origin.
MATRIX = [
    ("open_browser", {"url": "https://example.com/"}, LOCAL),
    ("new_browser", {"url": "https://example.com/"}, NOT_LOCAL),
    ("close_browser", {}, NOT_LOCAL),
    ("list_browser_windows", {}, LOCAL),
    ("focus_browser_window", {"browserId": 1}, LOCAL),
    ("show_browser_window", {"browserId": 1}, LOCAL),
    ("hide_browser_window", {"browserId": 1}, LOCAL),
    ("close_browser_window", {"browserId": 1}, LOCAL),
    ("show_all_browser_windows", {}, LOCAL),
    ("hide_all_browser_windows", {}, LOCAL),
    ("close_all_browser_windows", {}, LOCAL),
    ("reload_browser", {}, NOT_LOCAL),
    ("navigate_browser", {"url": "https://example.com/"}, NOT_LOCAL),
    ("copy_browser_url", {}, NOT_LOCAL),
    ("go_back_browser", {}, NOT_LOCAL),
    ("go_forward_browser", {}, NOT_LOCAL),
    ("current_browser_url", {}, NOT_LOCAL),
    ("open_browser_external", {}, NOT_LOCAL),
    ("open_external_url", {"url": "mailto:someone@example.com"}, NOT_LOCAL),
    ("clear_site_data", {}, SETTINGS),
    ("get_browser_window_state", {}, NOT_LOCAL),
    ("set_browser_zoom", {"zoom": 1.5}, NOT_LOCAL),
    ("set_browser_opacity", {"opacity": 0.5}, NOT_LOCAL),
    ("set_browser_always_on_top", {"alwaysOnTop": False}, NOT_LOCAL),
    ("set_browser_hide_mode", {"hideMode": "leave"}, NOT_LOCAL),
    ("set_browser_interaction_active", {"source": "menu", "active": True}, NOT_LOCAL),
    ("set_browser_toolbar_expanded", {"expanded": True}, NOT_LOCAL),
    ("start_browser_drag", {}, NOT_LOCAL),
    ("start_browser_resize", {"direction": "east"}, NOT_LOCAL),
    ("set_content_opacity", {"opacity": 0.5}, NOT_LOCAL),
    ("list_bookmarks", {}, LOCAL),
    ("add_current_bookmark", {}, NOT_LOCAL),
    ("rename_bookmark", {"id": "b-1-1", "title": "改名"}, LOCAL),
    ("delete_bookmark", {"id": "b-1-1"}, LOCAL),
    ("move_bookmark", {"id": "b-1-1", "categoryId": None, "position": 0}, LOCAL),
    ("list_bookmark_categories", {}, LOCAL),
    ("create_bookmark_category", {"title": "新分类", "position": 0}, LOCAL),
    ("rename_bookmark_category", {"id": "c-1-1", "title": "改名"}, LOCAL),
    ("delete_bookmark_category", {"id": "c-1-1"}, LOCAL),
    ("move_bookmark_category", {"id": "c-1-1", "position": 0}, LOCAL),
    ("list_history", {}, LOCAL),
    ("clear_history", {}, SETTINGS),
    ("get_app_settings", {}, NOT_LOCAL),
    ("set_search_engine", {"engine": "google"}, SETTINGS),
    ("set_theme_preference", {"preference": "dark"}, SETTINGS),
    ("set_keep_running_after_last_window", {"keepRunning": False}, SETTINGS),
    ("get_autostart_enabled", {}, SETTINGS),
    ("set_autostart_enabled", {"enabled": True}, SETTINGS),
    ("show_settings_window", {}, LOCAL),
    ("set_global_shortcut", {"shortcut": "Ctrl+Alt+K"}, SETTINGS),
    ("get_runtime_info", {}, LOCAL),
    ("check_for_updates", {}, SETTINGS),
    ("install_update", {}, SETTINGS),
]

# Posts one text to the handler as the bridge script does and answers what
# came back: {"ok": reply} or {"error": text}.
POST = """(async (text) => {
  try { return {ok: await window.webkit.messageHandlers.wispane.postMessage(text)}; }
  catch (e) { return {error: String(e && e.message !== undefined ? e.message : e)}; }
})(%s)"""

# The same for texts built in the page (too large to send through the inspector).
HOSTILE = {
    "nesting 200,000 deep (objects)":
        ("'{\"cmd\":\"get_app_settings\",\"args\":{\"x\":' + '{\"a\":'.repeat(200000) + '1' + '}'.repeat(200000) + '}}'",
         BAD_MESSAGE),
    "nesting 200,000 deep (objects, under the size limit)":
        ("'{\"cmd\":\"get_app_settings\",\"args\":{\"x\":' + '{\"\":'.repeat(200000) + '1' + '}'.repeat(200000) + '}}'",
         BAD_MESSAGE),
    "nesting 200,000 deep (arrays)":
        ("'{\"cmd\":\"get_app_settings\",\"args\":{\"x\":' + '['.repeat(200000) + '1' + ']'.repeat(200000) + '}}'",
         BAD_MESSAGE),
    "a 2 MiB message":
        ("JSON.stringify({cmd: 'list_bookmarks', args: {pad: 'a'.repeat(2 * 1024 * 1024)}})", BAD_MESSAGE),
    "a key given twice":
        ("'{\"cmd\":\"new_browser\",\"args\":{\"url\":\"https://a.test/\",\"url\":\"https://b.test/\"}}'", BAD_MESSAGE),
    "the name given twice":
        ("'{\"cmd\":\"get_app_settings\",\"cmd\":\"list_bookmarks\",\"args\":{}}'", BAD_MESSAGE),
    "a NUL in the name":
        ("JSON.stringify({cmd: 'list_bookmarks\\u0000x', args: {}})", "Command list_bookmarks\\u0000x not found"),
    "a raw NUL in the text":
        ("JSON.stringify({cmd: 'list_bookmarks', args: {}}) + '\\u0000{}'", BAD_MESSAGE),
    "not a text at all":
        ("({cmd: 'list_bookmarks', args: {}})", BAD_MESSAGE),
}


def data_files(p):
    """Name -> digest of the program's own files in the data folder (the
    engine's store under webview/ is the page's to change)."""
    found = {}
    for name in sorted(os.listdir(p.data_dir)):
        path = os.path.join(p.data_dir, name)
        if not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            found[name] = hashlib.sha256(f.read()).hexdigest()
    return found


c = desk.Checks()
srv = desk.PageServer(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages"))
address = srv.url("plain.html")

with desk.Program() as p:
    p.wait_launcher()
    opened = p.invoke(desk.LAUNCHER, "open_browser", {"url": address})
    c.equal(opened["browserId"], 1, "the launcher opens browser window 1 on the remote page")
    p.wait_target(address)
    desk.wait_until(lambda: p.eval(address, "document.readyState") == "complete", what="the remote page to load")
    # Wait for the visit and the window's record to be written, then for the files to rest.
    desk.wait_until(lambda: (p.app_data() or {}).get("history") and (p.window_state() or {}).get("windows"),
                    what="the visit and the window's record to be saved")
    def resting():
        now = data_files(p)
        return desk.stays(lambda: data_files(p) == now, 2.0) and now
    before = desk.wait_until(resting, 30, "the data folder to rest")
    views_before = len(p.targets())

    for command, args, text in MATRIX:
        message = json.dumps({"cmd": command, "args": args}, ensure_ascii=False)
        answer = p.eval(address, POST % json.dumps(message))
        c.equal(answer, {"error": text}, f"{command} from a remote page")

    for what, (builder, text) in HOSTILE.items():
        script = ("(async () => { const text = %s; try { return {ok: await "
                  "window.webkit.messageHandlers.wispane.postMessage(text)}; } catch (e) { return {error: "
                  "String(e && e.message !== undefined ? e.message : e)}; } })()" % builder)
        c.equal(p.eval(address, script, timeout=60), {"error": text}, f"{what}: refused with its text")
        c.check(p.running(), f"{what}: the program still runs")

    c.check(p.running(), "the program still runs after all of them")
    c.equal(len(p.invoke(desk.LAUNCHER, "list_browser_windows", {})), 1, "the launcher still sees one window")
    c.equal(len(p.targets()), views_before, "no web view was opened or closed")
    c.check(desk.stays(lambda: data_files(p) == before, 1.5), "no file of the data folder changed")
    c.check("Failed" not in p.stderr_text(), "the program reported no failure")

sys.exit(c.done())
