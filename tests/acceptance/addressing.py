"""Steps shared by the scenarios that send browser windows to addresses: clicks
on page elements and typing into the launcher's and the toolbars' address fields,
as a user does them."""
import re

import desk


def click_element(p, view, window, selector):
    """Clicks the middle of an element of a view placed at the window's top-left
    corner (the launcher, a toolbar)."""
    x, y = p.element_centre(view, selector)
    desk.x.click(window.x + x, window.y + y)


def click_in_content(p, view, window, selector):
    """Clicks an element of a content page, which fills the window below its toolbar."""
    offset = window.h - p.eval(view, "window.innerHeight")
    x, y = p.element_centre(view, selector)
    desk.x.click(window.x + x, window.y + offset + y)


def click_field(p, view, window, selector):
    click_element(p, view, window, selector)
    desk.wait_until(lambda: p.eval(view, "document.activeElement === document.querySelector(%r)" % selector),
                    what=f"{selector} to take the focus")


def type_address(p, view, window, selector, address, enters=1):
    """Types `address` into the field and sends it with Enter (pressed `enters`
    times, 30 ms apart); a toolbar's field is in its "more" menu, which is
    opened first."""
    if view != desk.LAUNCHER:
        if not p.eval(view, "document.querySelector('#more-menu').dataset.open === 'true'"):
            click_element(p, view, window, "#more-button")
        desk.wait_until(lambda: p.eval(view, "document.querySelector('#more-menu').dataset.open === 'true' &&"
                                             " window.innerHeight > 300"), what="the toolbar's menu to open")
    click_field(p, view, window, selector)
    desk.x.key("ctrl+a")
    desk.x.type(address)
    desk.x.key(" ".join(["Return"] * enters))


def open_toolbar_menu(p, bar, window):
    """Opens a toolbar's "more" menu (unless it is open) and waits until it shows."""
    if not p.eval(bar, "document.querySelector('#more-menu').dataset.open === 'true'"):
        click_element(p, bar, window, "#more-button")
    desk.wait_until(lambda: p.eval(bar, "document.querySelector('#more-menu').dataset.open === 'true' &&"
                                        " window.innerHeight > 300"), what="the toolbar's menu to open")


def close_toolbar_menu(p, bar, window):
    """Folds a toolbar's "more" menu (when it is open), which lies over the page,
    and waits until the toolbar's view no longer covers the page: a click
    meant for the page would reach the toolbar before that. The toolbar stays
    expanded while the pointer rests on its button, so the pointer moves on
    to the page's lower part first."""
    if p.eval(bar, "document.querySelector('#more-menu').dataset.open === 'true'"):
        click_element(p, bar, window, "#more-button")
    desk.wait_until(lambda: p.eval(bar, "document.querySelector('#more-menu').dataset.open !== 'true'"),
                    what="the toolbar's menu to close")
    desk.x.move(window.x + window.w // 2, window.y + window.h - 10)
    desk.wait_until(lambda: p.eval(bar, "window.innerHeight < 300"), what="the toolbar to fold")


def toolbar_button(p, bar, window, button):
    """Clicks a button of a toolbar's "more" menu, opening the menu first."""
    open_toolbar_menu(p, bar, window)
    click_element(p, bar, window, button)


def open_from_launcher(p, address, title):
    """Types `address` into the launcher's field and sends it, as a user opens a
    page; answers the new window (desk.Win) once it shows titled `title` and its
    page has loaded."""
    launcher = desk.wait_until(lambda: desk.x.windows("^Wispane$", visible_only=True), what="the launcher window")[0]
    type_address(p, desk.LAUNCHER, launcher, "#address-input", address)
    window = desk.wait_until(lambda: desk.x.windows("^" + re.escape(title) + "$", visible_only=True), 40,
                             f"a window titled {title!r}")[0]
    desk.wait_until(lambda: p.eval(address, "document.readyState") == "complete", what="the page to load")
    return window


def toolbar(browser_id):
    return f"index.html?view=browser&browserId={browser_id}"


def history_urls(p):
    return [e["url"] for e in (p.app_data() or {}).get("history", [])]


def recorded_urls(p):
    return sorted(r["url"] for r in (p.window_state() or {}).get("windows", []))


def content_urls(p):
    return sorted(t["url"] for t in p.targets() if not t["url"].startswith(desk.ORIGIN))
