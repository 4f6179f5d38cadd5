// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { route_from_query, type Route } from "../src/shell/router";
import { start_page } from "../src/shell/page";
import type { ViewControllers } from "../src/views/view";
import { load_page } from "./toolbar_fixture";

describe("route_from_query", () => {
  it.each<[string, Route]>([
    ["?view=browser&browserId=007", { view: "browser", browserId: 7 }],
    ["?view=browser&browserId=9007199254740991", { view: "browser", browserId: 2 ** 53 - 1 }],
    ["?view=resize&browserId=3&direction=south", { view: "resize", browserId: 3, direction: "south" }],
    ["?view=resize&browserId=3&direction=up", { view: "resize", browserId: 3, direction: "up" }],
    ["?view=resize&browserId=3", { view: "resize", browserId: 3, direction: null }],
    ["?view=browser&browserId=0", { view: "launcher" }],
    ["?view=browser&browserId=-1", { view: "launcher" }],
    ["?view=browser&browserId=1.5", { view: "launcher" }],
    ["?view=browser&browserId=9007199254740992", { view: "launcher" }],
    ["?view=browser&browserId=1e3", { view: "launcher" }],
    ["?view=browser&browserId=+4", { view: "launcher" }],
    ["?view=browser&browserId=%204", { view: "launcher" }],
    ["?view=browser&browserId=", { view: "launcher" }],
    ["?view=browser&browserId=%D9%A3", { view: "launcher" }],
    ["?view=browser", { view: "launcher" }],
    ["?view=resize&direction=west", { view: "launcher" }],
    ["?view=settings", { view: "settings" }],
    ["?view=settings&browserId=5&direction=west", { view: "settings" }],
    ["?browserId=5&view=settings", { view: "settings" }],
    ["?view=Settings", { view: "launcher" }],
    ["?view=toolbar&browserId=2", { view: "launcher" }],
    ["?view=launcher", { view: "launcher" }],
    ["", { view: "launcher" }],
  ])("%j → %j", (query, route) => {
    expect(route_from_query(query)).toEqual(route);
  });

  it("takes the first of repeated keys, as URLSearchParams does", () => {
    expect(route_from_query("?view=browser&browserId=2&browserId=x")).toEqual({ view: "browser", browserId: 2 });
  });
});

function page_at(query: string): Window {
  window.history.replaceState(null, "", `/index.html${query}`);
  document.documentElement.removeAttribute("data-view");
  document.body.innerHTML = "";
  document.body.removeAttribute("data-browser-id");
  document.body.dataset.view = "pending";
  return window;
}

function recording_controllers() {
  const started: string[] = [];
  const controllers: ViewControllers = {
    launcher: () => void started.push("launcher"),
    settings: () => void started.push("settings"),
    browser: (context) => void started.push(`browser ${context.route.browserId}`),
    resize: (context) => void started.push(`resize ${context.route.browserId} ${context.route.direction}`),
  };
  return { started, controllers };
}

describe("start_page", () => {
  const call = vi.fn(async () => ({}));

  it("marks root and body with the view and starts only that view's controller", async () => {
    const { started, controllers } = recording_controllers();
    await start_page(page_at("?view=resize&browserId=012&direction=east"), call, controllers);
    expect(started).toEqual(["resize 12 east"]);
    expect(document.documentElement.dataset.view).toBe("resize");
    expect(document.body.dataset.view).toBe("resize");
    expect(document.body.dataset.browserId).toBe("12");
  });

  it("gives the app views no browser id", async () => {
    const { started, controllers } = recording_controllers();
    await start_page(page_at("?view=browser&browserId=0"), call, controllers);
    await start_page(page_at("?view=settings"), call, controllers);
    expect(started).toEqual(["launcher", "settings"]);
    expect(document.body.dataset.view).toBe("settings");
    expect(document.body.hasAttribute("data-browser-id")).toBe(false);
  });

  const CONTAINERS = [".app-shell", "#browser-toolbar", "#resize-surface"];

  it.each<[string, string[]]>([
    ["?view=browser&browserId=2", ["#browser-toolbar"]],
    ["?view=resize&browserId=2&direction=west", ["#resize-surface"]],
    ["?view=resize&browserId=2&direction=up", ["#resize-surface"]],
    ["?view=settings", CONTAINERS],
    ["", CONTAINERS],
    ["?view=browser&browserId=0", CONTAINERS],
  ])("on the real page, %j starts its view with only %j of the views' containers left", async (query, kept) => {
    window.history.replaceState(null, "", `/index.html${query}`);
    load_page("browser");
    let seen: string[] = [];
    const record = () => void (seen = CONTAINERS.filter((selector) => document.querySelector(selector) !== null));
    await start_page(window, call, { launcher: record, settings: record, browser: record, resize: record });
    expect(seen).toEqual(kept);
    expect(document.querySelector(".launcher-content") !== null).toBe(kept.includes(".app-shell"));
  });

  it("reports a view that cannot start and keeps the page's view", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { controllers } = recording_controllers();
    controllers.browser = async () => {
      throw new Error("缺少必要界面元素：#more-button");
    };
    await expect(start_page(page_at("?view=browser&browserId=4"), call, controllers)).resolves.toEqual({
      view: "browser",
      browserId: 4,
    });
    expect(error).toHaveBeenCalledWith("缺少必要界面元素：#more-button");
    expect(document.body.dataset.view).toBe("browser");
  });
});
