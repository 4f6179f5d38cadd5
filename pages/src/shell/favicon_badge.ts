// The small square beside a bookmark or a history entry: the host's first
// letter, with the site's icon over it when one is known and loads.

const NO_HOST_LETTER = "网";
const UNPARSED_TITLE = "网页";

export interface BadgeFace {
  letter: string;
  title: string;
}

export function badge_face(address: string): BadgeFace {
  let host: string;
  try {
    host = new URL(address).hostname;
  } catch {
    return { letter: NO_HOST_LETTER, title: UNPARSED_TITLE };
  }
  const first = Array.from(host)[0];
  return { letter: first === undefined ? NO_HOST_LETTER : first.toUpperCase(), title: host };
}

export function favicon_badge(document: Document, address: string, favicon_url?: string | null): HTMLElement {
  const face = badge_face(address);
  const badge = document.createElement("span");
  badge.className = "favicon-badge";
  badge.title = face.title;
  const letter = document.createElement("span");
  letter.className = "favicon-letter";
  letter.setAttribute("aria-hidden", "true");
  letter.textContent = face.letter;
  badge.append(letter);
  if (favicon_url) {
    const image = document.createElement("img");
    image.className = "favicon-image";
    image.alt = "";
    image.addEventListener("error", () => image.remove(), { once: true });
    image.src = favicon_url;
    badge.append(image);
  }
  return badge;
}
