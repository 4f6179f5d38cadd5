// The buttons that each run one command for the window: history steps,
// reload and retry, copying the address, the system browser, a new window
// (also by Ctrl or Command with N), a bookmark and closing. The error panel's
// buttons do what their menu rows do.

import { copy_text } from "../shell/clipboard";
import { error_text } from "../shell/status";
import type { AddressBar } from "./toolbar_address";
import type { ToolbarMenu } from "./toolbar_menu";
import type { ActionElements, ToolbarPage } from "./toolbar_page";

export function wire_actions(page: ToolbarPage, elements: ActionElements, menu: ToolbarMenu, address: AddressBar): void {
  const { document, window, command } = page;
  const action = (label: string, run: () => Promise<unknown>) => menu.action(label, run);

  const copy_address = async () => {
    try {
      const url = await command("copy_browser_url");
      await copy_text(String(url), { document, navigator: window.navigator ?? null });
      page.status("网址已复制", "info");
    } catch (error) {
      menu.action_status(`复制网址失败：${error_text(error)}`, "error");
    }
  };
  const open_external = () => void action("使用系统浏览器打开", () => command("open_browser_external"));
  const reload = (label: string) => void action(label, () => command("reload_browser"));
  const new_window = () => void action("新建窗口", () => command("new_browser", { url: null }));
  const history_step = (label: string, name: string) => async () => {
    if (await action(label, () => command(name))) {
      await address.read_current_url();
    }
  };

  elements.back_button.addEventListener("click", history_step("后退", "go_back_browser"));
  elements.forward_button.addEventListener("click", history_step("前进", "go_forward_browser"));
  elements.reload_button.addEventListener("click", () => reload("刷新"));
  elements.retry_button.addEventListener("click", () => reload("重试"));
  elements.copy_button.addEventListener("click", () => void copy_address());
  elements.error_copy_button.addEventListener("click", () => void copy_address());
  elements.external_button.addEventListener("click", open_external);
  elements.error_external_button.addEventListener("click", open_external);
  elements.new_window_button.addEventListener("click", new_window);
  elements.bookmark_button.addEventListener("click", () => void action("收藏当前网页", () => command("add_current_bookmark")));
  elements.close_button.addEventListener("click", () => void action("关闭当前窗口", () => command("close_browser")));

  document.addEventListener("keydown", (event) => {
    if (!event.repeat && (event.ctrlKey || event.metaKey) && (event.key === "n" || event.key === "N")) {
      event.preventDefault();
      new_window();
    }
  });
}
