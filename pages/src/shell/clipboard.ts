// Copying text: the asynchronous clipboard writer where the web view allows
// it, else the copy command on a hidden text area.

export const CLIPBOARD_FAILURE_TEXT = "无法写入剪贴板，请检查系统剪贴板权限后重试。";

export interface ClipboardHost {
  document: Document;
  navigator: Pick<Navigator, "clipboard"> | null;
}

export async function copy_text(
  text: string,
  host: ClipboardHost = { document, navigator: typeof navigator === "undefined" ? null : navigator },
): Promise<void> {
  const writer = host.navigator?.clipboard;
  if (writer && typeof writer.writeText === "function") {
    try {
      await writer.writeText(text);
      return;
    } catch {
      // Web views refuse the writer without a user gesture or permission;
      // the copy command below usually still works, so this is not reported.
    }
  }
  if (!copy_with_command(text, host.document)) {
    throw new Error(CLIPBOARD_FAILURE_TEXT);
  }
}

function copy_with_command(text: string, document: Document): boolean {
  const focused = document.activeElement;
  const area = document.createElement("textarea");
  area.value = text;
  area.readOnly = true;
  area.setAttribute("aria-hidden", "true");
  area.tabIndex = -1;
  // Styles through the object model only: the policy refuses style attributes.
  area.style.position = "fixed";
  area.style.left = "-10000px";
  area.style.top = "0";
  area.style.opacity = "0";
  document.body.append(area);
  try {
    area.focus({ preventScroll: true });
    area.select();
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    area.remove();
    // Focus goes back to the control that asked for the copy.
    if (focused !== null && focused !== area && typeof (focused as HTMLElement).focus === "function") {
      (focused as HTMLElement).focus({ preventScroll: true });
    }
  }
}
