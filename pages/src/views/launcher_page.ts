// What the launcher's and the settings view's parts share: the page, its
// command call, its one status line and a few small builders.

import type { CommandCall } from "../shell/command";
import { icon, type IconName } from "../shell/icons";
import { error_text, type StatusKind, type StatusSink } from "../shell/status";

export interface LauncherPage {
  document: Document;
  window: Window;
  call: CommandCall;
  status: StatusSink;
}

/** The status line `#form-message`: every text replaces the one before. */
export function status_line(element: HTMLElement): StatusSink {
  return (text: string, kind: StatusKind) => {
    element.textContent = text;
    element.dataset.kind = kind;
  };
}

/**
 * The failure text of an action whose success text is given: that text
 * without a leading "已", then "失败：" and the error ("已隐藏全部窗口" fails
 * as "隐藏全部窗口失败：…", "窗口已隐藏" as "窗口已隐藏失败：…").
 */
export function failure_text(success: string, error: unknown): string {
  const stem = success.startsWith("已") ? success.slice(1) : success;
  return `${stem}失败：${error_text(error)}`;
}

/** Runs a call; on failure writes prefix + error text as an error and answers undefined. */
export async function attempt<T>(page: LauncherPage, prefix: string, action: () => Promise<T>): Promise<T | undefined> {
  try {
    return await action();
  } catch (error) {
    page.status(prefix + error_text(error), "error");
    return undefined;
  }
}

/** Runs a call for its effect: answers whether it succeeded, reporting prefix + error text when not. */
export async function succeeded(page: LauncherPage, prefix: string, action: () => Promise<unknown>): Promise<boolean> {
  try {
    await action();
    return true;
  } catch (error) {
    page.status(prefix + error_text(error), "error");
    return false;
  }
}

/** A tool button of a list row: icon only, its label as accessible name and tooltip. */
export function tool_button(document: Document, name: IconName, label: string, class_name: string): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.className = `tool-button ${class_name}`;
  button.setAttribute("aria-label", label);
  button.dataset.tooltip = label;
  button.append(icon(document, name));
  return button;
}

export function element<K extends keyof HTMLElementTagNameMap>(
  document: Document,
  tag: K,
  class_name: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag);
  made.className = class_name;
  if (text !== undefined) made.textContent = text;
  return made;
}

/**
 * The tooltip bubble of the list tools: one element fixed near the window's
 * bottom right corner, showing the tool's text while it is hovered or has
 * the keyboard focus.
 */
export function install_tool_tooltips(root: HTMLElement, bubble: HTMLElement): void {
  let shown: HTMLElement | null = null;
  const show = (target: EventTarget | null, keyboard: boolean) => {
    const tool = target instanceof Element ? target.closest<HTMLElement>("[data-tooltip]") : null;
    if (tool === null || !root.contains(tool)) return;
    if (keyboard && !tool.matches(":focus-visible")) return;
    shown = tool;
    bubble.textContent = tool.dataset.tooltip ?? "";
    bubble.hidden = false;
  };
  const hide = (target: EventTarget | null) => {
    const tool = target instanceof Element ? target.closest<HTMLElement>("[data-tooltip]") : null;
    if (tool !== null && tool === shown) {
      shown = null;
      bubble.hidden = true;
    }
  };
  root.addEventListener("mouseover", (event) => show(event.target, false));
  root.addEventListener("mouseout", (event) => hide(event.target));
  root.addEventListener("focusin", (event) => show(event.target, true));
  root.addEventListener("focusout", (event) => hide(event.target));
  // A tool taken away under the pointer (its card deleted, its list redrawn)
  // never reports the pointer leaving; its bubble goes with it.
  new MutationObserver(() => {
    if (shown !== null && !shown.isConnected) {
      shown = null;
      bubble.hidden = true;
    }
  }).observe(root, { childList: true, subtree: true });
}
