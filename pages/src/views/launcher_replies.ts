// The command replies the launcher and the settings view read, taken apart
// defensively: a page must not break on a reply it did not expect, so a list
// reply that is not a list counts as empty and malformed items are skipped.

export interface Bookmark {
  id: string;
  url: string;
  title: string;
  faviconUrl: string | null;
  categoryId: string | null;
  position: number;
}

export interface BookmarkCategory {
  id: string;
  title: string;
  position: number;
}

export interface HistoryEntry {
  id: string;
  url: string;
  title: string;
}

export interface BrowserWindowSummary {
  browserId: number;
  title: string;
  url: string;
  visible: boolean;
  alwaysOnTop: boolean;
}

export interface RuntimeInfo {
  appVersion: string;
  platform: string;
  architecture: string;
  webviewHostReady: boolean;
  shortcutReady: boolean;
  shortcut: string;
  shortcutError: string | null;
}

export interface UpdateCheckResult {
  available: boolean;
  currentVersion: string;
  version: string | null;
  message: string;
}

export const BUILT_IN_CATEGORY_ID = "default-bookmarks";

type Fields = Record<string, unknown>;

function fields(value: unknown): Fields | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Fields) : null;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const text_or_null = (value: unknown): string | null => (typeof value === "string" ? value : null);
const count = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

function list_of<T>(reply: unknown, item: (record: Fields) => T | null): T[] {
  if (!Array.isArray(reply)) return [];
  const items: T[] = [];
  for (const value of reply) {
    const record = fields(value);
    const parsed = record === null ? null : item(record);
    if (parsed !== null) items.push(parsed);
  }
  return items;
}

export function bookmarks_of(reply: unknown): Bookmark[] {
  return list_of(reply, (r) =>
    typeof r.id === "string" && typeof r.url === "string"
      ? {
          id: r.id,
          url: r.url,
          title: text(r.title),
          faviconUrl: text_or_null(r.faviconUrl),
          categoryId: text_or_null(r.categoryId),
          position: count(r.position),
        }
      : null,
  );
}

export function categories_of(reply: unknown): BookmarkCategory[] {
  return list_of(reply, (r) =>
    typeof r.id === "string" ? { id: r.id, title: text(r.title), position: count(r.position) } : null,
  );
}

export function history_of(reply: unknown): HistoryEntry[] {
  return list_of(reply, (r) =>
    typeof r.id === "string" && typeof r.url === "string" ? { id: r.id, url: r.url, title: text(r.title) } : null,
  );
}

export function windows_of(reply: unknown): BrowserWindowSummary[] {
  return list_of(reply, (r) =>
    typeof r.browserId === "number"
      ? {
          browserId: r.browserId,
          title: text(r.title),
          url: text(r.url),
          visible: r.visible === true,
          alwaysOnTop: r.alwaysOnTop === true,
        }
      : null,
  );
}

export function runtime_info_of(reply: unknown): RuntimeInfo {
  const r = fields(reply) ?? {};
  return {
    appVersion: text(r.appVersion),
    platform: text(r.platform),
    architecture: text(r.architecture),
    webviewHostReady: r.webviewHostReady === true,
    shortcutReady: r.shortcutReady === true,
    shortcut: text(r.shortcut),
    shortcutError: text_or_null(r.shortcutError),
  };
}

export function update_check_of(reply: unknown): UpdateCheckResult {
  const r = fields(reply) ?? {};
  return {
    available: r.available === true,
    currentVersion: text(r.currentVersion),
    version: text_or_null(r.version),
    message: text(r.message),
  };
}

/** One member of an `AppSettings` reply, or undefined when the reply lacks it. */
export function setting_of(reply: unknown, key: string): unknown {
  return fields(reply)?.[key];
}

/** The `browserId` of an `open_browser` / `new_browser` reply. */
export function opened_of(reply: unknown): { browserId: string; url: string | null } {
  const r = fields(reply) ?? {};
  return { browserId: String(r.browserId), url: text_or_null(r.url) };
}

/** The host shown under a title: the URL's host name, or the text itself when it does not parse. */
export function host_of(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return url;
  }
}
