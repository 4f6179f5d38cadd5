// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { native_reply } from "./native_replies";
import { press, settle, start_view, type Fixture } from "./view_fixture";

interface Category {
  id: string;
  title: string;
  position: number;
  createdAt: number;
}
const [builtin, work, read] = native_reply<[Category, Category, Category]>("bookmark-categories.json");

interface Bookmark {
  id: string;
  url: string;
  title: string;
  faviconUrl: string | null;
  createdAt: number;
  categoryId: string | null;
  position: number;
}

// b-1 (untitled, uncategorised), b-2 and b-3 in c-1-1 at 1 and 0, b-4 in the built-in category.
const bookmarks = native_reply<Bookmark[]>("bookmarks.json");

function navigation(f: Fixture) {
  return f.$$("#bookmark-category-list .category-row").map((row) => ({
    title: row.querySelector(".category-title")?.textContent,
    count: row.querySelector(".category-count")?.textContent,
    active: row.dataset.active,
    builtIn: row.dataset.builtIn ?? null,
    tools: row.querySelectorAll(".category-tools button").length,
  }));
}

const shown = (f: Fixture) => f.$$("#bookmarks-list .bookmark-card").map((card) => card.dataset.bookmarkId);
const row_of = (f: Fixture, title: string) =>
  f.$$("#bookmark-category-list .category-row").find((row) => row.querySelector(".category-title")?.textContent === title)!;

describe("the launcher's bookmarks", () => {
  it("lists the categories with their counts and filters the grid", async () => {
    const f = await start_view("launcher", { list_bookmarks: bookmarks, list_bookmark_categories: [builtin, work] });
    expect(navigation(f)).toEqual([
      { title: "全部收藏", count: "4", active: "true", builtIn: null, tools: 0 },
      { title: "未分类", count: "1", active: "false", builtIn: null, tools: 0 },
      { title: "默认收藏夹", count: "1", active: "false", builtIn: "true", tools: 0 },
      { title: "工作", count: "2", active: "false", builtIn: null, tools: 3 },
    ]);
    // Each group by position, in the places the group takes in the list.
    expect(shown(f)).toEqual(["b-1", "b-3", "b-2", "b-4"]);
    const first = f.$$("#bookmarks-list .bookmark-card")[0]!;
    expect(first.querySelector<HTMLInputElement>(".bookmark-title")!.value).toBe("https://b-1.example/");
    expect(first.querySelector(".bookmark-host")!.textContent).toBe("b-1.example");
    const menu = f.$$<HTMLSelectElement>("#bookmarks-list .bookmark-category")[2]!;
    expect(Array.from(menu.options, (o) => [o.value, o.text])).toEqual([
      ["", "未分类"],
      ["default-bookmarks", "默认收藏夹"],
      ["c-1-1", "工作"],
    ]);
    expect(menu.value).toBe("c-1-1");
    row_of(f, "工作").querySelector<HTMLButtonElement>(".category-select")!.click();
    expect(shown(f)).toEqual(["b-3", "b-2"]);
    row_of(f, "未分类").querySelector<HTMLButtonElement>(".category-select")!.click();
    expect(shown(f)).toEqual(["b-1"]);
    expect(f.$("#bookmarks-empty").hidden).toBe(true);
  });

  it("selects the built-in category when it is the only one, and keeps it after a new category", async () => {
    const categories = [builtin];
    const f = await start_view("launcher", {
      list_bookmarks: [],
      list_bookmark_categories: () => categories,
      create_bookmark_category: (args: Record<string, unknown>) => {
        categories.push({ ...work, title: String(args.title) });
        return categories.at(-1);
      },
    });
    expect(navigation(f).map((row) => row.active)).toEqual(["false", "false", "true"]);
    expect(f.$("#bookmarks-empty").hidden).toBe(false);
    const prompt = vi.spyOn(window, "prompt").mockReturnValue("  工作  ");
    f.$("#add-category-button").click();
    await settle();
    expect(prompt).toHaveBeenCalledWith("新分类名称");
    expect(f.sent("create_bookmark_category")).toEqual([{ title: "工作", position: 1 }]);
    expect(navigation(f).map((row) => [row.title, row.active])).toEqual([
      ["全部收藏", "false"],
      ["未分类", "false"],
      ["默认收藏夹", "true"],
      ["工作", "false"],
    ]);
    prompt.mockReturnValue("   ");
    f.$("#add-category-button").click();
    await settle();
    expect(f.sent("create_bookmark_category")).toHaveLength(1);
  });

  it("returns to all after deleting the selected category, and asks first", async () => {
    let categories = [builtin, work];
    const f = await start_view("launcher", {
      list_bookmarks: bookmarks,
      list_bookmark_categories: () => categories,
      delete_bookmark_category: () => {
        categories = [builtin];
        return true;
      },
    });
    row_of(f, "工作").querySelector<HTMLButtonElement>(".category-select")!.click();
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    row_of(f, "工作").querySelector<HTMLButtonElement>(".category-delete")!.click();
    await settle();
    expect(confirm).toHaveBeenCalledWith("删除分类“工作”？收藏会保留到未分类。");
    expect(f.sent("delete_bookmark_category")).toEqual([]);
    confirm.mockReturnValue(true);
    row_of(f, "工作").querySelector<HTMLButtonElement>(".category-delete")!.click();
    await settle();
    expect(f.sent("delete_bookmark_category")).toEqual([{ id: "c-1-1" }]);
    expect(navigation(f)[0]).toMatchObject({ title: "全部收藏", active: "true" });
  });

  it("moves categories with Alt and the arrows, never to the first place or past the last", async () => {
    const f = await start_view("launcher", {
      list_bookmarks: [],
      list_bookmark_categories: [builtin, work, read],
      move_bookmark_category: (args: Record<string, unknown>) => args,
    });
    const handle = (title: string) => row_of(f, title).querySelector<HTMLElement>(".drag-handle")!;
    expect(handle("工作").dataset.tooltip).toBe("拖动“工作”排序；按 Option/Alt + 上下方向键调整");
    press(handle("工作"), { key: "ArrowUp", altKey: true });
    press(handle("阅读"), { key: "ArrowDown", altKey: true });
    press(handle("工作"), { key: "ArrowDown" });
    await settle();
    expect(f.sent("move_bookmark_category")).toEqual([]);
    press(handle("工作"), { key: "ArrowDown", altKey: true });
    await settle();
    expect(f.sent("move_bookmark_category")).toEqual([{ id: "c-1-1", position: 2 }]);
    expect(f.status()).toBe("分类顺序已保存");
    f.replies.set("move_bookmark_category", new Error("收藏分类位置无效"));
    press(handle("阅读"), { key: "ArrowUp", altKey: true });
    await settle();
    expect(f.status()).toBe("分类排序失败：收藏分类位置无效");
  });

  it("renames a category only to a new, non-empty title", async () => {
    const f = await start_view("launcher", {
      list_bookmark_categories: [builtin, work],
      rename_bookmark_category: (args: Record<string, unknown>) => args,
    });
    const prompt = vi.spyOn(window, "prompt");
    for (const answer of [null, "工作", " "]) {
      prompt.mockReturnValueOnce(answer);
      row_of(f, "工作").querySelector<HTMLButtonElement>(".category-rename")!.click();
    }
    await settle();
    expect(prompt).toHaveBeenCalledWith("分类名称", "工作");
    expect(f.sent("rename_bookmark_category")).toEqual([]);
    f.replies.set("rename_bookmark_category", new Error("收藏分类名已存在"));
    prompt.mockReturnValueOnce(" 生活 ");
    row_of(f, "工作").querySelector<HTMLButtonElement>(".category-rename")!.click();
    await settle();
    expect(f.sent("rename_bookmark_category")).toEqual([{ id: "c-1-1", title: "生活" }]);
    expect(f.status()).toBe("重命名失败：收藏分类名已存在");
  });

  it("moves a bookmark within its shown group by position, and between categories", async () => {
    const f = await start_view("launcher", {
      list_bookmarks: bookmarks,
      list_bookmark_categories: [builtin, work],
      move_bookmark: (args: Record<string, unknown>) => args,
    });
    const card = (id: string) => f.$(`#bookmarks-list [data-bookmark-id="${id}"]`);
    // In the group 工作 b-3 stands at 0 and b-2 at 1.
    press(card("b-3").querySelector(".drag-handle")!, { key: "ArrowUp", altKey: true });
    press(card("b-2").querySelector(".drag-handle")!, { key: "ArrowDown", altKey: true });
    press(card("b-1").querySelector(".drag-handle")!, { key: "ArrowDown", altKey: true });
    await settle();
    expect(f.sent("move_bookmark")).toEqual([]);
    press(card("b-3").querySelector(".drag-handle")!, { key: "ArrowDown", altKey: true });
    await settle();
    expect(f.sent("move_bookmark")).toEqual([{ id: "b-3", categoryId: "c-1-1", position: 1 }]);
    expect(f.status()).toBe("收藏顺序已保存");

    const menu = card("b-1").querySelector<HTMLSelectElement>(".bookmark-category")!;
    menu.value = "c-1-1";
    menu.dispatchEvent(new Event("change"));
    await settle();
    expect(f.sent("move_bookmark")[1]).toEqual({ id: "b-1", categoryId: "c-1-1", position: 0 });
    f.replies.set("move_bookmark", new Error("找不到收藏分类"));
    const again = card("b-2").querySelector<HTMLSelectElement>(".bookmark-category")!;
    again.value = "";
    again.dispatchEvent(new Event("change"));
    await settle();
    expect(f.sent("move_bookmark")[2]).toEqual({ id: "b-2", categoryId: null, position: 0 });
    expect(f.status()).toBe("移动失败：找不到收藏分类");
    expect(again.value).toBe("c-1-1");
  });

  it("shows a reorder once it is saved: the grid follows the stored positions", async () => {
    // What the store answers after moving b-3 down in 工作: positions swap, the list order stays.
    let listed = bookmarks;
    const f = await start_view("launcher", {
      list_bookmarks: () => listed,
      list_bookmark_categories: [builtin, work],
      move_bookmark: () => {
        listed = [bookmarks[0]!, { ...bookmarks[1]!, position: 0 }, { ...bookmarks[2]!, position: 1 }, bookmarks[3]!];
        return listed[2];
      },
    });
    row_of(f, "工作").querySelector<HTMLButtonElement>(".category-select")!.click();
    expect(shown(f)).toEqual(["b-3", "b-2"]);
    press(f.$(`#bookmarks-list [data-bookmark-id="b-3"] .drag-handle`), { key: "ArrowDown", altKey: true });
    await settle();
    expect([shown(f), f.status()]).toEqual([["b-2", "b-3"], "收藏顺序已保存"]);
  });

  it("drops a dragged bookmark into the target card's group and place, and a category onto a row", async () => {
    const f = await start_view("launcher", {
      list_bookmarks: bookmarks,
      list_bookmark_categories: [builtin, work, read],
      move_bookmark: (args: Record<string, unknown>) => args,
      move_bookmark_category: (args: Record<string, unknown>) => args,
    });
    const fire = (target: Element, type: string) => {
      const event = new Event(type, { bubbles: true, cancelable: true });
      target.dispatchEvent(event);
      return event;
    };
    const card = (id: string) => f.$(`#bookmarks-list [data-bookmark-id="${id}"]`);
    fire(card("b-1").querySelector(".drag-handle")!, "dragstart");
    expect(card("b-1").dataset.dragging).toBe("true");
    expect(fire(card("b-1"), "dragover").defaultPrevented).toBe(true);
    fire(card("b-1"), "drop");
    await settle();
    expect(f.sent("move_bookmark")).toEqual([]);
    fire(card("b-1").querySelector(".drag-handle")!, "dragstart");
    fire(card("b-2"), "drop");
    await settle();
    expect(f.sent("move_bookmark")).toEqual([{ id: "b-1", categoryId: "c-1-1", position: 1 }]);
    expect(f.status()).toBe("收藏顺序已保存");

    fire(row_of(f, "阅读").querySelector(".drag-handle")!, "dragstart");
    expect(row_of(f, "阅读").dataset.dragging).toBe("true");
    // The built-in row takes no drops; a bookmark card takes no category.
    expect(fire(row_of(f, "默认收藏夹"), "dragover").defaultPrevented).toBe(false);
    expect(fire(card("b-2"), "dragover").defaultPrevented).toBe(false);
    fire(row_of(f, "工作"), "drop");
    await settle();
    expect(f.sent("move_bookmark_category")).toEqual([{ id: "c-1-2", position: 1 }]);
    expect(f.status()).toBe("分类顺序已保存");
  });

  it("shows a tool's text in the bubble while it is hovered", async () => {
    const f = await start_view("launcher", { list_bookmarks: bookmarks });
    const bubble = f.$(".action-tooltip");
    const tool = f.$(`#bookmarks-list [data-bookmark-id="b-2"] .bookmark-delete`);
    tool.dispatchEvent(new MouseEvent("mouseover", { bubbles: true }));
    expect([bubble.hidden, bubble.textContent]).toEqual([false, "删除这条收藏"]);
    tool.dispatchEvent(new MouseEvent("mouseout", { bubbles: true }));
    expect(bubble.hidden).toBe(true);
  });

  it("takes the bubble away with a deleted bookmark's card", async () => {
    let listed = bookmarks;
    const f = await start_view("launcher", {
      list_bookmarks: () => listed,
      delete_bookmark: () => {
        listed = bookmarks.filter((b) => b.id !== "b-2");
        return true;
      },
    });
    const tool = f.$(`#bookmarks-list [data-bookmark-id="b-2"] .bookmark-delete`);
    tool.dispatchEvent(new MouseEvent("mouseover", { bubbles: true }));
    tool.click();
    await settle();
    expect(shown(f)).not.toContain("b-2");
    expect(f.$(".action-tooltip").hidden).toBe(true);
  });

  it("opens, renames with the typed text, and deletes without asking", async () => {
    const f = await start_view("launcher", {
      list_bookmarks: bookmarks,
      open_browser: { browserId: 3, url: "https://b-2.example/" },
      rename_bookmark: new Error("标题长度必须为 1 到 512 个字符"),
      delete_bookmark: true,
    });
    const card = f.$(`#bookmarks-list [data-bookmark-id="b-2"]`);
    card.querySelector<HTMLButtonElement>(".bookmark-open")!.click();
    await settle();
    expect(f.sent("open_browser")).toEqual([{ url: "https://b-2.example/" }]);
    expect(f.status()).toBe("打开完成");
    card.querySelector<HTMLInputElement>(".bookmark-title")!.value = "  ";
    card.querySelector<HTMLButtonElement>(".bookmark-save")!.click();
    await settle();
    expect(f.sent("rename_bookmark")).toEqual([{ id: "b-2", title: "  " }]);
    expect(f.status()).toBe("重命名失败：标题长度必须为 1 到 512 个字符");
    const loads = f.sent("list_bookmarks").length;
    const confirm = vi.spyOn(window, "confirm");
    card.querySelector<HTMLButtonElement>(".bookmark-delete")!.click();
    await settle();
    expect(confirm).not.toHaveBeenCalled();
    expect(f.sent("delete_bookmark")).toEqual([{ id: "b-2" }]);
    expect(f.sent("list_bookmarks").length).toBe(loads + 1);
    expect(f.sent("list_bookmark_categories").length).toBe(loads + 1);
  });

  it("counts a reply that is not a list as empty, and reports a failed load", async () => {
    let f = await start_view("launcher", { list_bookmarks: { not: "a list" }, list_bookmark_categories: null });
    expect(navigation(f).map((row) => row.count)).toEqual(["0", "0"]);
    expect(f.$("#bookmarks-empty").hidden).toBe(false);
    f = await start_view("launcher", { list_bookmark_categories: new Error("应用数据不可用") });
    expect(f.status()).toBe("本地数据读取失败：应用数据不可用");
  });
});
