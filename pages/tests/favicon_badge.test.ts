// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { badge_face, favicon_badge } from "../src/shell/favicon_badge";

describe("favicon badge", () => {
  it.each([
    ["https://example.com/a", "E", "example.com"],
    ["https://ß.example/", "X", "xn--zca.example"],
    ["http://127.0.0.1:8080/", "1", "127.0.0.1"],
    ["mailto:someone@example.com", "网", ""],
    ["not an address", "网", "网页"],
  ])("%j shows %j titled %j", (address, letter, title) => {
    expect(badge_face(address)).toEqual({ letter, title });
  });

  it("lays the icon over the letter and drops it when it fails to load", () => {
    const badge = favicon_badge(document, "https://example.com/", "https://example.com/favicon.ico");
    expect(badge.title).toBe("example.com");
    expect(badge.querySelector(".favicon-letter")?.textContent).toBe("E");
    const image = badge.querySelector("img")!;
    expect(image.getAttribute("src")).toBe("https://example.com/favicon.ico");
    image.dispatchEvent(new Event("error"));
    expect(badge.querySelector("img")).toBeNull();
    expect(favicon_badge(document, "https://example.com/").querySelector("img")).toBeNull();
  });
});
