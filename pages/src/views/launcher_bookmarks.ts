// The launcher's bookmarks: the category navigation with its filter and
// tools, the grid of bookmark cards, and their reordering by drag and drop
// or Alt with the arrow keys.

import { favicon_badge } from "../shell/favicon_badge";
import { require_element } from "../shell/required";
import { report_action } from "../shell/status";
import { BookmarkGrid } from "./launcher_bookmark_grid";
import { attempt, element, succeeded, tool_button, type LauncherPage } from "./launcher_page";
import {
  BUILT_IN_CATEGORY_ID,
  bookmarks_of,
  categories_of,
  host_of,
  type Bookmark,
  type BookmarkCategory,
} from "./launcher_replies";

export type BookmarkFilter = { kind: "all" } | { kind: "uncategorised" } | { kind: "category"; id: string };

type Dragged = { kind: "bookmark"; bookmark: Bookmark } | { kind: "category"; category: BookmarkCategory };

/** The filter a load falls back to: the built-in category when it is the only one, else all. */
export function fallback_filter(categories: readonly BookmarkCategory[]): BookmarkFilter {
  return categories.length === 1 && categories[0]!.id === BUILT_IN_CATEGORY_ID
    ? { kind: "category", id: BUILT_IN_CATEGORY_ID }
    : { kind: "all" };
}

export function filter_bookmarks(bookmarks: readonly Bookmark[], filter: BookmarkFilter): Bookmark[] {
  switch (filter.kind) {
    case "all":
      return in_group_order(bookmarks);
    case "uncategorised":
      return in_group_order(bookmarks.filter((bookmark) => bookmark.categoryId === null));
    case "category":
      return in_group_order(bookmarks.filter((bookmark) => bookmark.categoryId === filter.id));
  }
}

/**
 * Each group in the order of its positions, which is the order the user
 * arranged: the list itself only says which bookmark came last. Every group
 * keeps the places its members take in the list, so a mixed grid ("全部收藏")
 * changes only where the user moved something.
 */
export function in_group_order(bookmarks: readonly Bookmark[]): Bookmark[] {
  const groups = new Map<string | null, Bookmark[]>();
  for (const bookmark of bookmarks) {
    const group = groups.get(bookmark.categoryId);
    if (group === undefined) groups.set(bookmark.categoryId, [bookmark]);
    else group.push(bookmark);
  }
  // A stable sort: equal positions stay in list order.
  for (const group of groups.values()) group.sort((a, b) => a.position - b.position);
  const next = new Map<string | null, number>();
  return bookmarks.map((bookmark) => {
    const index = next.get(bookmark.categoryId) ?? 0;
    next.set(bookmark.categoryId, index + 1);
    return groups.get(bookmark.categoryId)![index]!;
  });
}

/** Where Alt with Up (-1) or Down (+1) moves a bookmark within its shown group; null at either end. */
export function bookmark_step_position(shown: readonly Bookmark[], bookmark: Bookmark, step: -1 | 1): number | null {
  const group = shown
    .filter((other) => other.categoryId === bookmark.categoryId)
    .sort((a, b) => a.position - b.position);
  const index = group.findIndex((other) => other.id === bookmark.id);
  const target = index + step;
  return index < 0 || target < 0 || target >= group.length ? null : target;
}

/** Where Alt with Up or Down moves a category; never to the first place, never past the last. */
export function category_step_position(
  categories: readonly BookmarkCategory[],
  category: BookmarkCategory,
  step: -1 | 1,
): number | null {
  const index = categories.findIndex((other) => other.id === category.id);
  const target = index + step;
  return index < 0 || target < 1 || target >= categories.length ? null : target;
}

const arrow_step = (event: KeyboardEvent): -1 | 1 | null =>
  !event.altKey ? null : event.key === "ArrowUp" ? -1 : event.key === "ArrowDown" ? 1 : null;

export class BookmarkLibrary {
  private readonly m_categories_list: HTMLElement;
  private readonly m_grid: HTMLElement;
  private readonly m_empty: HTMLElement;
  private m_bookmarks: Bookmark[] = [];
  private m_categories: BookmarkCategory[] = [];
  private m_filter: BookmarkFilter = { kind: "all" };
  private m_first_load_done = false;
  private m_dragged: Dragged | null = null;
  private m_shown: Bookmark[] = [];
  private readonly m_cards: BookmarkGrid;

  constructor(private readonly m_page: LauncherPage) {
    const root = m_page.document;
    this.m_categories_list = require_element(root, "#bookmark-category-list");
    this.m_grid = require_element(root, "#bookmarks-list");
    this.m_empty = require_element(root, "#bookmarks-empty");
    this.m_cards = new BookmarkGrid(this.m_grid, {
      window: m_page.window,
      scroller: root.querySelector<HTMLElement>(".launcher-content"),
      card: (index) => this.card(this.m_shown[index]!, this.m_shown),
      keep: (card) => {
        const title = card.querySelector<HTMLInputElement>(".bookmark-title");
        return title !== null && title.value !== title.defaultValue;
      },
    });
    require_element(root, "#add-category-button").addEventListener("click", () => void this.create_category());
  }

  get filter(): BookmarkFilter {
    return this.m_filter;
  }

  /** Fetches both lists again and redraws; "本地数据读取失败：" when either fails. */
  async load(): Promise<void> {
    const replies = await attempt(this.m_page, "本地数据读取失败：", () =>
      Promise.all([this.m_page.call("list_bookmarks", {}), this.m_page.call("list_bookmark_categories", {})]),
    );
    if (replies === undefined) return;
    this.m_bookmarks = bookmarks_of(replies[0]);
    this.m_categories = categories_of(replies[1]);
    const filter = this.m_filter;
    if (!this.m_first_load_done) {
      this.m_first_load_done = true;
      this.m_filter = fallback_filter(this.m_categories);
    } else if (filter.kind === "category" && !this.m_categories.some((category) => category.id === filter.id)) {
      this.m_filter = fallback_filter(this.m_categories);
    }
    this.render();
  }

  private select(filter: BookmarkFilter): void {
    this.m_filter = filter;
    this.render();
  }

  private render(): void {
    this.render_categories();
    const shown = filter_bookmarks(this.m_bookmarks, this.m_filter);
    this.m_empty.hidden = shown.length !== 0;
    this.m_grid.hidden = shown.length === 0;
    this.m_shown = shown;
    this.m_cards.show(shown.map((bookmark) => bookmark.id));
  }

  private render_categories(): void {
    const document = this.m_page.document;
    const sizes = new Map<string | null, number>();
    for (const bookmark of this.m_bookmarks) sizes.set(bookmark.categoryId, (sizes.get(bookmark.categoryId) ?? 0) + 1);
    const rows = [
      this.filter_row("全部收藏", this.m_bookmarks.length, { kind: "all" }),
      this.filter_row("未分类", sizes.get(null) ?? 0, { kind: "uncategorised" }),
      ...this.m_categories.map((category) => {
        const size = sizes.get(category.id) ?? 0;
        const row = this.filter_row(category.title, size, { kind: "category", id: category.id });
        row.dataset.categoryId = category.id;
        if (category.id === BUILT_IN_CATEGORY_ID) {
          row.dataset.builtIn = "true";
        } else {
          row.append(this.category_tools(document, row, category));
          this.accept_category_drop(row, category);
        }
        return row;
      }),
    ];
    this.m_categories_list.replaceChildren(...rows);
  }

  private filter_row(title: string, size: number, filter: BookmarkFilter): HTMLElement {
    const document = this.m_page.document;
    const row = element(document, "div", "category-row");
    const current = this.m_filter;
    const active =
      current.kind === filter.kind && (filter.kind !== "category" || (current.kind === "category" && current.id === filter.id));
    row.dataset.active = String(active);
    const button = element(document, "button", "category-select");
    button.type = "button";
    button.append(element(document, "span", "category-title", title), element(document, "span", "category-count", String(size)));
    button.addEventListener("click", () => this.select(filter));
    row.append(button);
    return row;
  }

  private category_tools(document: Document, row: HTMLElement, category: BookmarkCategory): HTMLElement {
    const tools = element(document, "span", "category-tools");
    const handle = tool_button(
      document,
      "drag-handle",
      `拖动“${category.title}”排序；按 Option/Alt + 上下方向键调整`,
      "drag-handle",
    );
    handle.draggable = true;
    handle.addEventListener("dragstart", (event) => {
      this.m_dragged = { kind: "category", category };
      row.dataset.dragging = "true";
      event.dataTransfer?.setData("text/plain", category.id);
    });
    handle.addEventListener("dragend", () => {
      this.m_dragged = null;
      delete row.dataset.dragging;
    });
    handle.addEventListener("keydown", (event) => {
      const step = arrow_step(event);
      if (step === null) return;
      event.preventDefault();
      const position = category_step_position(this.m_categories, category, step);
      if (position !== null) void this.move_category(category, position);
    });
    const rename = tool_button(document, "edit", `重命名“${category.title}”`, "category-rename");
    rename.addEventListener("click", () => void this.rename_category(category));
    const remove = tool_button(document, "close", `删除“${category.title}”`, "category-delete");
    remove.addEventListener("click", () => void this.delete_category(category));
    tools.append(handle, rename, remove);
    return tools;
  }

  private accept_category_drop(row: HTMLElement, target: BookmarkCategory): void {
    row.addEventListener("dragover", (event) => {
      if (this.m_dragged?.kind === "category") event.preventDefault();
    });
    row.addEventListener("drop", (event) => {
      const dragged = this.m_dragged;
      if (dragged?.kind !== "category") return;
      event.preventDefault();
      // The reload redraws the rows, so the dragged one may never see its drag end.
      this.m_dragged = null;
      if (dragged.category.id !== target.id) void this.move_category(dragged.category, target.position);
    });
  }

  private card(bookmark: Bookmark, shown: readonly Bookmark[]): HTMLElement {
    const document = this.m_page.document;
    const card = element(document, "article", "bookmark-card");
    card.dataset.bookmarkId = bookmark.id;

    const title = element(document, "input", "bookmark-title");
    title.type = "text";
    title.defaultValue = bookmark.title || bookmark.url;
    title.title = "编辑收藏名称";
    title.setAttribute("aria-label", "编辑收藏名称");
    const host = element(document, "span", "bookmark-host", host_of(bookmark.url));
    const text = element(document, "div", "bookmark-text");
    text.append(title, host);

    const menu = element(document, "select", "bookmark-category");
    menu.title = "移动收藏到分类";
    const option = (text: string, value: string) => {
      const made = document.createElement("option");
      made.value = value;
      made.textContent = text;
      return made;
    };
    menu.append(option("未分类", ""), ...this.m_categories.map((category) => option(category.title, category.id)));
    menu.value = bookmark.categoryId ?? "";
    menu.addEventListener("change", () => void this.change_category(bookmark, menu));

    const handle = tool_button(document, "drag-handle", "拖动排序；按 Option/Alt + 上下方向键调整", "drag-handle");
    handle.draggable = true;
    handle.addEventListener("dragstart", (event) => {
      this.m_dragged = { kind: "bookmark", bookmark };
      card.dataset.dragging = "true";
      event.dataTransfer?.setData("text/plain", bookmark.id);
    });
    handle.addEventListener("dragend", () => {
      this.m_dragged = null;
      delete card.dataset.dragging;
    });
    handle.addEventListener("keydown", (event) => {
      const step = arrow_step(event);
      if (step === null) return;
      event.preventDefault();
      const position = bookmark_step_position(shown, bookmark, step);
      if (position !== null) void this.move_bookmark(bookmark, bookmark.categoryId, position);
    });
    card.addEventListener("dragover", (event) => {
      if (this.m_dragged?.kind === "bookmark") event.preventDefault();
    });
    card.addEventListener("drop", (event) => {
      const dragged = this.m_dragged;
      if (dragged?.kind !== "bookmark") return;
      event.preventDefault();
      this.m_dragged = null;
      if (dragged.bookmark.id !== bookmark.id) void this.move_bookmark(dragged.bookmark, bookmark.categoryId, bookmark.position);
    });

    const open = tool_button(document, "external", "打开收藏网页", "bookmark-open");
    open.addEventListener("click", () => {
      void report_action(this.m_page.status, "打开", () => this.m_page.call("open_browser", { url: bookmark.url }));
    });
    const save = tool_button(document, "check", "保存收藏名称", "bookmark-save");
    save.addEventListener("click", () => {
      void report_action(this.m_page.status, "重命名", () =>
        this.m_page.call("rename_bookmark", { id: bookmark.id, title: title.value }),
      );
    });
    const remove = tool_button(document, "close", "删除这条收藏", "bookmark-delete");
    remove.addEventListener("click", () => void this.delete_bookmark(bookmark));

    const tools = element(document, "div", "bookmark-tools");
    tools.append(handle, open, save, remove);
    const head = element(document, "div", "bookmark-head");
    head.append(favicon_badge(document, bookmark.url, bookmark.faviconUrl), text);
    card.append(head, menu, tools);
    return card;
  }

  private async change_category(bookmark: Bookmark, menu: HTMLSelectElement): Promise<void> {
    const categoryId = menu.value === "" ? null : menu.value;
    const moved = await succeeded(this.m_page, "移动失败：", () =>
      this.m_page.call("move_bookmark", { id: bookmark.id, categoryId, position: 0 }),
    );
    if (!moved) {
      // The bookmark stays where the native side keeps it.
      menu.value = bookmark.categoryId ?? "";
      return;
    }
    await this.load();
  }

  private async move_bookmark(bookmark: Bookmark, categoryId: string | null, position: number): Promise<void> {
    const moved = await succeeded(this.m_page, "排序失败：", () =>
      this.m_page.call("move_bookmark", { id: bookmark.id, categoryId, position }),
    );
    if (!moved) return;
    this.m_page.status("收藏顺序已保存", "info");
    await this.load();
  }

  private async delete_bookmark(bookmark: Bookmark): Promise<void> {
    const done = await succeeded(this.m_page, "删除失败：", () =>
      this.m_page.call("delete_bookmark", { id: bookmark.id })
    );
    if (done) await this.load();
  }

  private async create_category(): Promise<void> {
    const title = this.m_page.window.prompt("新分类名称")?.trim() ?? "";
    if (title === "") return;
    const done = await succeeded(this.m_page, "新建分类失败：", () =>
      this.m_page.call("create_bookmark_category", { title, position: this.m_categories.length })
    );
    if (done) await this.load();
  }

  private async rename_category(category: BookmarkCategory): Promise<void> {
    const title = this.m_page.window.prompt("分类名称", category.title)?.trim() ?? "";
    if (title === "" || title === category.title) return;
    const done = await succeeded(this.m_page, "重命名失败：", () =>
      this.m_page.call("rename_bookmark_category", { id: category.id, title })
    );
    if (done) await this.load();
  }

  private async delete_category(category: BookmarkCategory): Promise<void> {
    if (!this.m_page.window.confirm(`删除分类“${category.title}”？收藏会保留到未分类。`)) return;
    const done = await succeeded(this.m_page, "删除分类失败：", () =>
      this.m_page.call("delete_bookmark_category", { id: category.id })
    );
    if (!done) return;
    const filter = this.m_filter;
    if (filter.kind === "category" && filter.id === category.id) this.m_filter = { kind: "all" };
    await this.load();
  }

  private async move_category(category: BookmarkCategory, position: number): Promise<void> {
    const done = await succeeded(this.m_page, "分类排序失败：", () =>
      this.m_page.call("move_bookmark_category", { id: category.id, position })
    );
    if (!done) return;
    this.m_page.status("分类顺序已保存", "info");
    await this.load();
  }
}
