"""Steps shared by the scenarios that send browser windows to addresses: clicks
on page elements and typing into the launcher's and the toolbars' address fields,
as a user does them."""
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


def toolbar(browser_id):
    return f"index.html?view=browser&browserId={browser_id}"


def history_urls(p):
    return [e["url"] for e in (p.app_data() or {}).get("history", [])]


def recorded_urls(p):
    return sorted(r["url"] for r in (p.window_state() or {}).get("windows", []))


def content_urls(p):
    return sorted(t["url"] for t in p.targets() if not t["url"].startswith(desk.ORIGIN))
