// @vitest-environment happy-dom
// The shipped files: exactly the four assets the native side embeds, and
// nothing in them that the pages' content security policy would refuse
// ("default-src 'self'; style-src 'self'", scripts from 'self' plus the
// probe page's one hashed inline script).
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { build } from "vite";

const root = join(fileURLToPath(import.meta.url), "..", "..");
let out: string;

function files(dir: string, prefix = ""): string[] {
  return readdirSync(join(dir, prefix), { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? files(dir, `${prefix}${entry.name}/`) : [`${prefix}${entry.name}`],
  );
}

const read = (name: string) => readFileSync(join(out, name), "utf8");

beforeAll(async () => {
  out = mkdtempSync(join(tmpdir(), "wispane-pages-"));
  await build({ root, logLevel: "silent", build: { outDir: out, emptyOutDir: true } });
}, 60_000);

afterAll(() => {
  if (out) rmSync(out, { recursive: true, force: true });
});

describe("the pages build", () => {
  it("writes one page, one hashed script, one hashed style sheet and the probe page", () => {
    // The order of the two assets follows their content hashes, so each is
    // found by its extension.
    const names = files(out).sort();
    expect(names).toHaveLength(4);
    const sheet = names.find((name) => name.endsWith(".css"))!;
    const script = names.find((name) => name.endsWith(".js"))!;
    expect(sheet).toMatch(/^assets\/index-[A-Za-z0-9_-]{8}\.css$/);
    expect(script).toMatch(/^assets\/index-[A-Za-z0-9_-]{8}\.js$/);
    expect(names.filter((name) => !name.startsWith("assets/"))).toEqual(["index.html", "profile-probe.html"]);
    const html = read("index.html");
    expect(html).toContain(`<script type="module" crossorigin src="/${script}"></script>`);
    expect(html).toContain(`<link rel="stylesheet" crossorigin href="/${sheet}">`);
  });

  it("ships no inline script or style in the page and no style markup in the script", () => {
    const html = read("index.html");
    expect(html.match(/<script\b[^>]*>/g)).toHaveLength(1);
    expect(html).toMatch(/<script type="module" crossorigin src="[^"]+"><\/script>/);
    expect(html).not.toMatch(/<style\b/i);
    expect(html).not.toMatch(/\sstyle\s*=/i);
    expect(html).not.toMatch(/\son[a-z]+\s*=/i);
    const script = read(files(out).find((name) => name.endsWith(".js"))!);
    expect(script).not.toMatch(/<style|style=|setAttribute\(\s*["']style|\beval\(|new Function\(/);
  });

  it("keeps the shell's skeleton in the built page", () => {
    // Without the style sheet link: the test DOM would try to fetch it.
    const html = read("index.html").replace(/<link\b[^>]*>/g, "");
    const document = new DOMParser().parseFromString(html, "text/html");
    expect(document.documentElement.lang).toBe("zh-CN");
    expect(document.body.dataset.view).toBe("pending");
    expect(document.title).toBe("Wispane");
    expect(document.querySelector('meta[name="color-scheme"]')?.getAttribute("content")).toBe("dark light");
    for (const selector of [
      ".app-shell .app-header #theme-toggle-button",
      ".app-shell #header-settings-button",
      ".app-shell .launcher-content #open-form #address-input",
      ".app-shell .launcher-content #form-message[role='status']",
      ".app-shell .settings-content #settings-panel #shortcut-input[readonly]",
      "nav#browser-toolbar[aria-label='网页窗口控制栏']",
      "#resize-surface",
    ]) {
      expect(document.querySelector(selector), selector).not.toBeNull();
    }
    const mark = document.querySelector<HTMLImageElement>(".brand-mark")!;
    expect(mark.getAttribute("src")).toMatch(/^data:image\/svg\+xml,/);
    expect(decodeURIComponent(mark.getAttribute("src")!)).toContain("<title>Wispane</title>");
  });

  it("keeps the probe page stand-alone with its one inline script", () => {
    const probe = read("profile-probe.html");
    expect(probe.match(/<script\b[^>]*>/g)).toEqual(["<script>"]);
    expect(probe).toContain("<title>PROFILE_PROBE_LOADING</title>");
    expect(probe).not.toMatch(/<link\b|<style\b|\sstyle\s*=|src=/i);
  });
});
