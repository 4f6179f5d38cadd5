// The load state that the native side pushes into the toolbar as the window
// event `wispane:navigation-state`, and the title block shown from it.

export const NAVIGATION_STATE_EVENT = "wispane:navigation-state";

/** "stopped": the page's web process ended and the page stays gone until it is loaded again. */
export type NavigationState = "started" | "finished" | "timeout" | "title" | "stopped";

export interface NavigationStateDetail {
  browserId: number;
  state: NavigationState;
  url: string;
  title: string;
  bestEffort: boolean;
}

const STATES: ReadonlySet<string> = new Set(["started", "finished", "timeout", "title", "stopped"]);

/** The detail when it has exactly the expected shape and names this browser; otherwise null. */
export function navigation_detail_for(detail: unknown, browser_id: number): NavigationStateDetail | null {
  if (typeof detail !== "object" || detail === null) {
    return null;
  }
  const d = detail as Record<string, unknown>;
  if (
    typeof d.browserId !== "number" ||
    typeof d.state !== "string" ||
    !STATES.has(d.state) ||
    typeof d.url !== "string" ||
    typeof d.title !== "string" ||
    typeof d.bestEffort !== "boolean"
  ) {
    return null;
  }
  if (d.browserId !== browser_id) {
    return null;
  }
  return { browserId: d.browserId, state: d.state as NavigationState, url: d.url, title: d.title, bestEffort: d.bestEffort };
}

export const APP_NAME = "Wispane";
export const CONNECTING_TEXT = "正在连接…";
const NO_HOST_LETTER = "网";

export interface TitleBlock {
  letter: string;
  title: string;
  host: string;
}

export function title_block(address: string, title: string): TitleBlock {
  let host: string;
  try {
    host = new URL(address).hostname;
  } catch {
    host = address;
  }
  const first = Array.from(host)[0];
  return {
    letter: first === undefined ? NO_HOST_LETTER : first.toUpperCase(),
    title: title !== "" ? title : host !== "" ? host : APP_NAME,
    host: host !== "" ? host : CONNECTING_TEXT,
  };
}

export const TIMEOUT_BEST_EFFORT_TEXT = "网页长时间未完成加载。它可能仍在后台响应，你可以重试或改用系统浏览器。";
export const LOAD_FAILED_TEXT = "网页加载失败，请重试。";
export const TIMEOUT_STATUS_TEXT = "加载超时，打开更多工具可重试";
export const STOPPED_TEXT = "网页已停止运行，请重试。";
export const STOPPED_STATUS_TEXT = "网页已停止运行，打开更多工具可重试";
