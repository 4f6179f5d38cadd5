// How results and errors become the texts that a view shows in its status line.

export type StatusKind = "info" | "error";

/** Where a view writes its status texts; each view says which element that is. */
export type StatusSink = (text: string, kind: StatusKind) => void;

/** The message of an error object, otherwise the error's text form. */
export function error_text(error: unknown): string {
  if (typeof error === "object" && error !== null && "message" in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === "string") {
      return message;
    }
  }
  return String(error);
}

/**
 * Runs one labelled action: the status becomes label + "完成" on success, or
 * label + "失败：" + the error text, shown as an error. Never rejects, so the
 * caller's controls stay usable; answers whether the action succeeded.
 */
export async function report_action(
  status: StatusSink,
  label: string,
  action: () => Promise<unknown>,
): Promise<boolean> {
  try {
    await action();
  } catch (error) {
    status(`${label}失败：${error_text(error)}`, "error");
    return false;
  }
  status(`${label}完成`, "info");
  return true;
}

/** The status sink of a view that has no status line of its own yet. */
export const console_status: StatusSink = (text, kind) => {
  if (kind === "error") {
    console.error(text);
  } else {
    console.info(text);
  }
};
