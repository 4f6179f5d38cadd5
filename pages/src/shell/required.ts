// A view finds every element it needs by a selector before it starts; a page
// that lacks one is a build fault, so the view does not start half-wired.

export const MISSING_ELEMENT_PREFIX = "缺少必要界面元素：";

export class MissingElementError extends Error {
  constructor(readonly selector: string) {
    super(MISSING_ELEMENT_PREFIX + selector);
    this.name = "MissingElementError";
  }
}

export function require_element<E extends Element = HTMLElement>(root: ParentNode, selector: string): E {
  const element = root.querySelector<E>(selector);
  if (element === null) {
    throw new MissingElementError(selector);
  }
  return element;
}
