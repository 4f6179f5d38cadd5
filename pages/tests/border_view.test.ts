// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { resize_direction, start_border } from "../src/views/border";
import { FakeNative, load_page, refuse, settle } from "./toolbar_fixture";

function start(direction: string | null, native = new FakeNative()) {
  load_page("resize", 3);
  start_border({ document, window, route: { view: "resize", browserId: 3, direction }, call: native.call });
  return native;
}

const surface = () => document.querySelector<HTMLElement>("#resize-surface")!;
const press = (init: PointerEventInit) => surface().dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, ...init }));

describe("border view", () => {
  it.each<[string, number, string]>([
    ["south", 5, "south-west"],
    ["south", 12, "south-west"],
    ["south", 13, "south"],
    ["south", 500, "south"],
    ["south", 1011, "south"],
    ["south", 1012, "south-east"],
    ["south", 1019, "south-east"],
    ["west", 1, "west"],
    ["east", 1020, "east"],
  ])("%s at x=%d of 1024 resizes %s", (direction, x, sent) => {
    expect(resize_direction(direction as "south", x, 1024)).toBe(sent);
  });

  it("sends the press's direction for the primary button only", async () => {
    const native = start("south");
    expect(surface().dataset.direction).toBe("south");
    press({ button: 2, clientX: 5 });
    press({ button: 0, clientX: 5 });
    press({ button: 0, clientX: window.innerWidth - 5 });
    await settle();
    expect(native.named("start_browser_resize")).toEqual([{ direction: "south-west" }, { direction: "south-east" }]);
  });

  it.each([null, "north", "West", " west", ""])("stays inert for the direction %j", async (direction) => {
    const native = start(direction);
    press({ button: 0, clientX: 5 });
    await settle();
    expect(native.calls).toEqual([]);
    expect(surface().dataset.direction).toBeUndefined();
  });

  it("marks a refused resize on the surface and shows nothing else", async () => {
    const native = new FakeNative({ start_browser_resize: refuse("浏览窗口已关闭或未注册") });
    start("west", native);
    press({ button: 0, clientX: 3 });
    await settle();
    expect(native.named("start_browser_resize")).toEqual([{ direction: "west" }]);
    expect(surface().dataset.error).toBe("true");
    expect(surface().textContent).toBe("");
  });
});
