#!/usr/bin/env python3
"""The program's own pages are drawn with the fonts their style sheet's stack
gives them, whatever of it is installed: the program hands them the stack
without the families this machine lacks (which the engine would only pass
over), and a family of the stack that is installed still wins. Here a font is
installed for this user under the name of one of the stack's families."""
import json
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TOKENS = os.path.join(HERE, "..", "..", "pages", "src", "styles", "tokens.css")
STACK = re.search(r"\n\s*--font:\s*([^;\n]+);", open(TOKENS, encoding="utf-8").read()).group(1)
# A freely licensed font of the system, distinct from the fallback sans-serif.
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"

c = desk.Checks()

# Text as the pages set it, in the pages' weights and two of their sizes, drawn
# with the stack as written, with the stack the page has, and with the fallback.
WIDTHS = """(() => {
  const text = 'Wispane 启动器 设置 0123 Hamburgefonstiv';
  const width = (family, weight, size) => {
    const s = document.createElement('span');
    s.style.fontFamily = family; s.style.fontWeight = weight; s.style.fontSize = size + 'px';
    s.style.whiteSpace = 'pre'; s.textContent = text;
    document.body.appendChild(s);
    const w = s.getBoundingClientRect().width;
    s.remove();
    return w;
  };
  const out = [];
  for (const weight of [400, 600, 700]) for (const size of [13, 17])
    out.push([width(%s, weight, size), width('var(--font)', weight, size), width('sans-serif', weight, size)]);
  return out;
})()""" % json.dumps(STACK)


def look(p, where, name, installed):
    stack = p.eval(where, "getComputedStyle(document.documentElement).getPropertyValue('--font').trim()")
    c.equal(stack, '"Segoe UI", sans-serif' if installed else "sans-serif",
            f"{name}: the page's stack keeps only the families this machine has")
    rows = p.eval(where, WIDTHS)
    c.check(all(as_written == page for as_written, page, _ in rows),
            f"{name}: its text is as wide as with the stack as written, in every weight and size ({rows})")
    if installed:
        c.check(all(page != fallback for _, page, fallback in rows),
                f"{name}: the installed family draws it, not the fallback ({rows})")


fonts = os.path.join(desk.desktop_root(), "user-fonts")
conf_dir = os.path.join(os.environ["XDG_CONFIG_HOME"], "fontconfig")
os.makedirs(fonts, exist_ok=True)
os.makedirs(conf_dir, exist_ok=True)
installed_font = os.path.join(fonts, "segoe.ttf")
shutil.copy(FONT, installed_font)
with open(os.path.join(conf_dir, "fonts.conf"), "w") as f:
    f.write(f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>{fonts}</dir>
  <match target="scan">
    <test name="file"><string>{installed_font}</string></test>
    <edit name="family" mode="assign_replace"><string>Segoe UI</string></edit>
  </match>
</fontconfig>
""")

for installed in (True, False):
    if not installed:
        os.remove(os.path.join(conf_dir, "fonts.conf"))
    desk.log(f"--- {'with' if installed else 'without'} a font named \"Segoe UI\"")
    with desk.Program() as p:
        p.wait_launcher()
        look(p, desk.LAUNCHER, "the launcher", installed)
        p.wait_target(desk.SETTINGS)
        desk.wait_until(lambda: p.eval(desk.SETTINGS, "document.readyState") == "complete", what="the settings page")
        look(p, desk.SETTINGS, "the settings page", installed)

sys.exit(c.done())
