// The hint that a window in leave mode comes back only by the global
// shortcut or the tray: shown once per web-view profile.

export const LEAVE_HIDE_HINT_KEY = "wispane:leave-hide-hint-seen";

/** Where the hint's flag lives; null when the page cannot reach local storage. */
export type HintStorage = () => Pick<Storage, "getItem" | "setItem"> | null;

export function window_storage(window: Window): HintStorage {
  return () => window.localStorage;
}

/**
 * Whether the hint is due now; marks it as seen when it is. Without a usable
 * storage it is due every time, since showing it again is the safe side.
 */
export function leave_hide_hint_due(storage: HintStorage): boolean {
  try {
    const store = storage();
    if (store === null) {
      return true;
    }
    if (store.getItem(LEAVE_HIDE_HINT_KEY) === "true") {
      return false;
    }
    store.setItem(LEAVE_HIDE_HINT_KEY, "true");
    return true;
  } catch {
    return true;
  }
}
