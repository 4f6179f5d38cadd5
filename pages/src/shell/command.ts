// The one way the pages reach the native side: the framework's invoke bridge,
// which the web view defines before any page script runs.

export type CommandArgs = Record<string, unknown>;

/** Calls one native command; resolves with its JSON answer, rejects with its error text. */
export type CommandCall = (command: string, args?: CommandArgs) => Promise<unknown>;

declare global {
  interface Window {
    __wispaneInvoke?: (command: string, args: CommandArgs) => Promise<unknown>;
  }
}

// NOTE: a page opened outside the program has no bridge; its calls fail with
// this text instead of throwing a TypeError at the call site.
export const BRIDGE_MISSING_TEXT = "本地命令通道不可用";

/** The command call over the bridge of the given window (the page's own by default). */
export function bridge_call(target: Window = window): CommandCall {
  return async (command, args = {}) => {
    const invoke = target.__wispaneInvoke;
    if (typeof invoke !== "function") {
      throw new Error(BRIDGE_MISSING_TEXT);
    }
    return invoke(command, args);
  };
}
