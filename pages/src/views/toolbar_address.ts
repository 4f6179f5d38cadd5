// The page's title block in the strip and the address field in the menu: the
// field takes an address, a search or a link for a system application, with
// the search engine read from the settings at each submit.

import { classify_address } from "../address/classify_address";
import { title_block } from "./toolbar_navigation";
import type { AddressElements, ToolbarPage } from "./toolbar_page";

const SEARCH_ENGINES: ReadonlySet<unknown> = new Set(["bing", "google", "duckduckgo"]);

export class AddressBar {
  private m_search_engine = "bing";
  /** How many navigation states have been shown, so that an older answer does not cover a newer state. */
  private m_states_shown = 0;
  /** The last state's page: an answer naming the same address keeps its title. */
  private m_state_page = { url: "", title: "" };

  /** The address of the page shown, which the field names unless the user is typing over it. */
  private m_page_url = "";
  /** The user changed the field's text since it last named the page, and has not given up on it. */
  private m_typing = false;
  /** A submit is on its way: its answer, not the focus leaving, settles the field. */
  private m_submitting = false;

  constructor(
    private readonly m_page: ToolbarPage,
    private readonly m_elements: AddressElements,
  ) {
    const field = m_elements.address;
    m_elements.form.addEventListener("submit", (event) => {
      event.preventDefault();
      void this.submit(field.value);
    });
    // A page that changes its title or moves on while the user types must not
    // write over the half-typed text (the next keys would land in the page's
    // address); giving up on it brings the page's address back.
    field.addEventListener("input", () => {
      this.m_typing = true;
    });
    field.addEventListener("keydown", (event) => {
      if (event.key === "Escape") {
        this.give_up_typing();
      }
    });
    field.addEventListener("blur", () => {
      if (!this.m_submitting) {
        this.give_up_typing();
      }
    });
  }

  show_page(url: string, page_title: string): void {
    const { address, favicon, title, host } = this.m_elements;
    this.m_page_url = url;
    if (!this.m_typing) {
      address.value = url;
    }
    const block = title_block(url, page_title);
    favicon.textContent = block.letter;
    title.textContent = block.title;
    host.textContent = block.host;
  }

  /** The page as the native side's navigation state tells it: address and title. */
  show_state(url: string, page_title: string): void {
    this.m_states_shown += 1;
    this.m_state_page = { url, title: page_title };
    this.show_page(url, page_title);
  }

  /**
   * "unless-told": at start, where a navigation state told before the answer
   * (a toolbar loaded again gets its window's) is newer and also has the title.
   */
  read_current_url(when: "always" | "unless-told" = "always"): Promise<void> {
    const shown = this.m_states_shown;
    return this.m_page
      .command("current_browser_url")
      .then((url) => {
        // A state that came while the answer was on its way is at least as
        // new, and a state knows the page's title, which the answer does not.
        if (this.m_states_shown !== shown || (when === "unless-told" && shown > 0)) {
          return;
        }
        const text = String(url);
        this.show_page(text, text === this.m_state_page.url ? this.m_state_page.title : "");
      })
      .catch(this.m_page.fail("读取当前网址失败："));
  }

  /** Answers whether the settings could be read; a known engine replaces the one kept. */
  async read_search_engine(): Promise<boolean> {
    try {
      const settings = await this.m_page.command("get_app_settings");
      const engine = (settings as { searchEngine?: unknown } | null)?.searchEngine;
      if (SEARCH_ENGINES.has(engine)) {
        this.m_search_engine = engine as string;
      }
      return true;
    } catch (error) {
      this.m_page.fail("读取搜索设置失败：")(error);
      return false;
    }
  }

  private async submit(text: string): Promise<void> {
    const page = this.m_page;
    if (!(await this.read_search_engine())) {
      return;
    }
    const result = classify_address(text, this.m_search_engine);
    if (!result.ok) {
      page.status(result.error.message, "error");
      return;
    }
    const target = result.value;
    if (target.kind === "external") {
      try {
        await page.command("open_external_url", { url: target.url });
        page.status(`已使用系统默认应用打开 ${target.protocol}: 链接`, "info");
      } catch (error) {
        page.fail("系统应用打开失败：")(error);
      }
      return;
    }
    this.m_submitting = true;
    try {
      const loading = String(await page.command("navigate_browser", { url: target.url }));
      this.m_typing = false;
      this.m_elements.address.value = loading;
    } catch (error) {
      // The typed text stays, to be mended and sent again, unless the user
      // has left the field meanwhile.
      page.fail("地址跳转失败：")(error);
      const document = this.m_elements.address.ownerDocument;
      if (!document.hasFocus() || document.activeElement !== this.m_elements.address) {
        this.give_up_typing();
      }
    } finally {
      this.m_submitting = false;
    }
  }

  private give_up_typing(): void {
    if (this.m_typing) {
      this.m_typing = false;
      this.m_elements.address.value = this.m_page_url;
    }
  }
}
