// When a dialog hides the rest of the page with aria-hidden, focus must not stay behind
// it: assistive technology would announce an element it is told to ignore.
export function installFocusGuard(root: Document = document): () => void {
  const observer = new MutationObserver((mutations) => {
    const active = root.activeElement;
    if (!(active instanceof HTMLElement) || active === root.body) return;
    for (const mutation of mutations) {
      const target = mutation.target;
      if (target instanceof Element && target.getAttribute("aria-hidden") === "true" && target.contains(active)) {
        active.blur();
        return;
      }
    }
  });
  observer.observe(root.documentElement, { subtree: true, attributes: true, attributeFilter: ["aria-hidden"] });
  return () => observer.disconnect();
}
