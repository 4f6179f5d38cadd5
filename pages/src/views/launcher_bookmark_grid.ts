// The bookmark grid holds cards only for the rows in and near the launcher's
// visible area; the rows above and below are the grid's padding, so the page
// scrolls as if every card were there. A card costs the engine tens of
// kilobytes and a millisecond or more to lay out, so thousands of bookmarks
// drawn at once would take seconds and hundreds of megabytes.

/** Rows drawn beyond the visible ones on either side, so that scrolling shows drawn cards. */
export const OVERSCAN_ROWS = 4;

/** Cards drawn before the grid's row height is known. */
export const FIRST_CARDS = 48;

export interface RowRange {
  first: number;
  end: number;
}

/**
 * The rows [first, end) to draw of `total` cards in `columns` columns, rows
 * `pitch` px apart (card height plus gap), for the visible band from `top`
 * to `bottom` px measured from the grid's first row.
 */
export function visible_rows(total: number, columns: number, pitch: number, top: number, bottom: number): RowRange {
  const rows = Math.ceil(total / columns);
  const clamp = (row: number) => Math.min(rows, Math.max(0, row));
  const first = clamp(Math.floor(top / pitch) - OVERSCAN_ROWS);
  const end = clamp(Math.ceil(bottom / pitch) + OVERSCAN_ROWS);
  return { first, end: Math.max(first, end) };
}

export interface GridHost {
  window: Window;
  /** The element that scrolls the grid into view; null for the window. */
  scroller: HTMLElement | null;
  /** Builds the card of one bookmark. */
  card: (index: number) => HTMLElement;
  /** Whether a card that scrolled away must be kept as it is (for example a title being typed). */
  keep: (card: HTMLElement) => boolean;
}

export class BookmarkGrid {
  private m_total = 0;
  private m_ids: readonly string[] = [];
  private m_cards = new Map<string, HTMLElement>();
  private m_drawn: RowRange = { first: 0, end: 0 };
  private m_columns = 0;
  private m_pitch = 0;
  private m_frame: number | null = null;

  constructor(
    private readonly m_grid: HTMLElement,
    private readonly m_host: GridHost,
  ) {
    const redraw = () => this.schedule();
    (m_host.scroller ?? m_host.window).addEventListener("scroll", redraw, { passive: true });
    m_host.window.addEventListener("resize", () => {
      this.m_pitch = 0;
      this.schedule();
    });
  }

  /** Shows a new list of cards (by bookmark id, in grid order); every card is built anew. */
  show(ids: readonly string[]): void {
    this.m_ids = ids;
    this.m_total = ids.length;
    this.m_cards = new Map();
    this.m_drawn = { first: 0, end: 0 };
    this.m_grid.replaceChildren();
    this.draw();
  }

  private schedule(): void {
    if (this.m_frame !== null || this.m_total === 0) return;
    this.m_frame = this.m_host.window.requestAnimationFrame(() => {
      this.m_frame = null;
      this.draw();
    });
  }

  private draw(): void {
    if (this.m_total === 0) {
      this.set_padding(0, 0);
      return;
    }
    if (this.m_pitch <= 0 && !this.measure()) {
      // No layout to go by (the page is not laid out): every card.
      this.place({ first: 0, end: this.m_total }, 1);
      return;
    }
    const rows = this.band();
    if (rows.first === this.m_drawn.first && rows.end === this.m_drawn.end) return;
    this.place(rows, this.m_columns);
  }

  /** Draws the first cards and reads the columns and the row pitch off them; false without layout. */
  private measure(): boolean {
    if (this.m_grid.children.length === 0) this.place({ first: 0, end: Math.min(this.m_total, FIRST_CARDS) }, 1);
    const first = this.m_grid.firstElementChild as HTMLElement | null;
    const style = this.m_host.window.getComputedStyle(this.m_grid);
    const columns = style.gridTemplateColumns.split(" ").filter((track) => track !== "" && track !== "none").length;
    const height = first?.getBoundingClientRect().height ?? 0;
    if (columns === 0 || !(height > 0)) return false;
    this.m_columns = columns;
    this.m_pitch = height + (Number.parseFloat(style.rowGap) || 0);
    // What is drawn was laid out for other columns: it is placed again.
    this.m_drawn = { first: -1, end: -1 };
    return true;
  }

  /** The rows in and near the visible band. */
  private band(): RowRange {
    const grid = this.m_grid.getBoundingClientRect();
    const scroller = this.m_host.scroller;
    const view = scroller ? scroller.getBoundingClientRect() : { top: 0, bottom: this.m_host.window.innerHeight };
    return visible_rows(this.m_total, this.m_columns, this.m_pitch, view.top - grid.top, view.bottom - grid.top);
  }

  /**
   * Puts the cards of the rows [first, end) in the grid. Cards that stay are
   * not moved (a moved element would lose the focus); cards that go are
   * dropped unless the host keeps them for later.
   */
  private place(rows: RowRange, columns: number): void {
    const begin = rows.first * columns;
    const stop = Math.min(this.m_total, rows.end * columns);
    const wanted: HTMLElement[] = [];
    for (let index = begin; index < stop; index++) {
      const id = this.m_ids[index]!;
      let card = this.m_cards.get(id);
      if (card === undefined) {
        card = this.m_host.card(index);
        this.m_cards.set(id, card);
      }
      wanted.push(card);
    }
    const keep = new Set(wanted);
    for (const child of Array.from(this.m_grid.children) as HTMLElement[]) {
      if (keep.has(child)) continue;
      child.remove();
      const id = child.dataset.bookmarkId;
      if (id !== undefined && !this.m_host.keep(child)) this.m_cards.delete(id);
    }
    let next: Element | null = this.m_grid.firstElementChild;
    for (const card of wanted) {
      if (card === next) {
        next = card.nextElementSibling;
      } else {
        this.m_grid.insertBefore(card, next);
      }
    }
    this.m_drawn = rows;
    if (this.m_pitch > 0) {
      const total_rows = Math.ceil(this.m_total / this.m_columns);
      this.set_padding(rows.first * this.m_pitch, (total_rows - rows.end) * this.m_pitch);
    }
  }

  private set_padding(top: number, bottom: number): void {
    // Through the object model: the page's policy refuses style attributes.
    this.m_grid.style.paddingTop = top > 0 ? `${top}px` : "";
    this.m_grid.style.paddingBottom = bottom > 0 ? `${bottom}px` : "";
  }
}
