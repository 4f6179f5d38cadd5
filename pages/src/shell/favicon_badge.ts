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
    const image = favicon_image(document, favicon_url);
    if (image !== null) badge.append(image);
  }
  return badge;
}

// Icons that failed to load in this page's life. The engine caches the ones
// that loaded, but not a failure: without this every redraw would ask the
// site again for an icon it does not have.
const failed_icons = new Set<string>();

/**
 * The site icon over a badge's letter: removed when it fails to load; null
 * for an address whose icon already failed here. Off-screen icons load when
 * they are scrolled near, so a long list does not fetch them all at once.
 */
export function favicon_image(document: Document, src: string): HTMLImageElement | null {
  if (failed_icons.has(src)) return null;
  const image = document.createElement("img");
  image.className = "favicon-image";
  image.alt = "";
  image.loading = "lazy";
  image.addEventListener(
    "error",
    () => {
      failed_icons.add(src);
      image.remove();
    },
    { once: true },
  );
  image.src = src;
  return image;
}

/** Forgets the failures (for tests, which start many pages in one life). */
export function forget_failed_icons(): void {
  failed_icons.clear();
}
