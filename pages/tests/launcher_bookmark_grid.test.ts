// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { BookmarkGrid, OVERSCAN_ROWS, visible_rows } from "../src/views/launcher_bookmark_grid";

describe("visible_rows", () => {
  it.each<[string, [number, number, number, number, number], { first: number; end: number }]>([
    ["the top of a long grid", [3000, 3, 100, 0, 500], { first: 0, end: 5 + OVERSCAN_ROWS }],
    ["scrolled into the middle", [3000, 3, 100, 2000, 2500], { first: 20 - OVERSCAN_ROWS, end: 25 + OVERSCAN_ROWS }],
    ["a band partly below the last row", [10, 3, 100, 150, 900], { first: 0, end: 4 }],
    ["a grid below the visible band", [3000, 3, 100, -900, -400], { first: 0, end: 0 }],
    ["a grid above it", [30, 3, 100, 5000, 5500], { first: 10, end: 10 }],
  ])("%s", (_what, [total, columns, pitch, top, bottom], rows) => {
    expect(visible_rows(total, columns, pitch, top, bottom)).toEqual(rows);
  });
});

describe("the bookmark grid", () => {
  // A laid-out page in miniature: three columns, cards 90 px high 10 px
  // apart, the grid scrolled under a band 300 px high.
  function setup(total: number) {
    document.body.innerHTML = `<main id="scroller"><div id="grid"></div></main>`;
    const grid = document.querySelector<HTMLElement>("#grid")!;
    const scroller = document.querySelector<HTMLElement>("#scroller")!;
    let scrolled = 0;
    grid.getBoundingClientRect = () => ({ top: -scrolled }) as DOMRect;
    scroller.getBoundingClientRect = () => ({ top: 0, bottom: 300 }) as DOMRect;
    const layout = Object.create(window) as Window;
    layout.getComputedStyle = () => ({ gridTemplateColumns: "100px 100px 100px", rowGap: "10px" }) as CSSStyleDeclaration;
    const frames: FrameRequestCallback[] = [];
    layout.requestAnimationFrame = (run: FrameRequestCallback) => frames.push(run);
    layout.addEventListener = window.addEventListener.bind(window);
    const built: number[] = [];
    const ids = Array.from({ length: total }, (_, i) => `b-${i}`);
    const cards = new BookmarkGrid(grid, {
      window: layout,
      scroller,
      card: (index) => {
        built.push(index);
        const card = document.createElement("article");
        card.dataset.bookmarkId = ids[index];
        card.getBoundingClientRect = () => ({ height: 90 }) as DOMRect;
        card.append(document.createElement("input"));
        return card;
      },
      keep: (card) => card.querySelector("input")!.value !== "",
    });
    cards.show(ids);
    const scroll = (to: number) => {
      scrolled = to;
      scroller.dispatchEvent(new Event("scroll"));
      for (const run of frames.splice(0)) run(0);
    };
    const drawn = () => Array.from(grid.children, (card) => (card as HTMLElement).dataset.bookmarkId);
    return { grid, built, drawn, scroll };
  }

  it("draws only the rows near the visible band and pads the rest", () => {
    const { grid, drawn, scroll } = setup(3000);
    // Three visible rows and the overscan below them.
    expect(drawn()).toHaveLength((3 + OVERSCAN_ROWS) * 3);
    expect([grid.style.paddingTop, grid.style.paddingBottom]).toEqual(["", `${(1000 - 7) * 100}px`]);
    scroll(50_000);
    expect(drawn()[0]).toBe(`b-${(500 - OVERSCAN_ROWS) * 3}`);
    expect(drawn()).toHaveLength((3 + 2 * OVERSCAN_ROWS) * 3);
    expect(grid.style.paddingTop).toBe(`${(500 - OVERSCAN_ROWS) * 100}px`);
    scroll(100_000 - 300);
    expect(drawn().at(-1)).toBe("b-2999");
    expect(grid.style.paddingBottom).toBe("");
  });

  it("leaves the cards that stay where they are and keeps a card being edited for later", () => {
    const { grid, built, drawn, scroll } = setup(300);
    const edited = grid.querySelector<HTMLElement>('[data-bookmark-id="b-0"]')!;
    edited.querySelector("input")!.value = "新名称";
    const staying = grid.querySelector<HTMLElement>('[data-bookmark-id="b-15"]')!;
    const input = staying.querySelector("input")!;
    input.focus();
    scroll(800);
    expect(drawn()).not.toContain("b-0");
    expect(grid.querySelector('[data-bookmark-id="b-15"]')).toBe(staying);
    expect(document.activeElement).toBe(input);
    const builds = built.length;
    scroll(0);
    expect(grid.querySelector('[data-bookmark-id="b-0"]')).toBe(edited);
    expect(grid.querySelector('[data-bookmark-id="b-1"]')).not.toBeNull();
    // b-0 came back as it was; the others of the first rows were built again.
    expect(built.slice(builds)).toEqual(Array.from({ length: 11 }, (_, i) => i + 1));
  });

  it("draws every card when the page is not laid out", () => {
    document.body.innerHTML = `<div id="grid"></div>`;
    const grid = document.querySelector<HTMLElement>("#grid")!;
    const cards = new BookmarkGrid(grid, {
      window,
      scroller: null,
      card: () => document.createElement("article"),
      keep: () => false,
    });
    cards.show(Array.from({ length: 100 }, (_, i) => `b-${i}`));
    expect(grid.children).toHaveLength(100);
  });
});
