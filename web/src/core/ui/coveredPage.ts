// A panel that floats over the page (the right panel on a narrow window) marks itself
// with this attribute. What the page keeps on screen for the writer, such as the bar of
// proposed edits, sits in the part of the page that no such panel covers.
import { useLayoutEffect, useState, type RefObject } from "react";
import { uiStore } from "./uiStore.ts";

export const COVERS_PAGE = "data-covers-page";

export interface Span {
  left: number;
  width: number;
}

/**
 * The widest stretch of the pane, left to right, that none of the covering boxes hides,
 * measured from the pane's left edge; the whole pane when nothing covers it, and an empty
 * stretch when the covers leave nothing.
 */
export function uncoveredSpan(pane: { left: number; right: number }, covers: ReadonlyArray<{ left: number; right: number }>): Span {
  let free = [{ left: pane.left, right: pane.right }];
  for (const cover of covers) {
    free = free.flatMap((part) => {
      if (cover.right <= part.left || cover.left >= part.right) return [part];
      return [
        { left: part.left, right: Math.max(part.left, cover.left) },
        { left: Math.min(part.right, cover.right), right: part.right },
      ].filter((p) => p.right > p.left);
    });
  }
  const widest = free.reduce<{ left: number; right: number } | null>((best, p) => (!best || p.right - p.left > best.right - best.left ? p : best), null);
  return widest ? { left: widest.left - pane.left, width: widest.right - widest.left } : { left: 0, width: 0 };
}

/** The part of `element`'s positioning pane that no floating panel covers, kept current. */
export function useUncoveredSpan(element: RefObject<HTMLElement | null>, shown: boolean): Span | null {
  const [span, setSpan] = useState<Span | null>(null);
  // A floating panel appears, goes or changes width with these.
  const panelKey = uiStore((s) => `${s.isRightPanelOpen}|${s.isRightPanelCompactMode}|${s.rightPanelWidth}`);
  useLayoutEffect(() => {
    const pane = element.current?.offsetParent;
    if (!shown || !(pane instanceof HTMLElement)) return;
    const covers = () => [...document.querySelectorAll(`[${COVERS_PAGE}]`)];
    const measure = () => {
      const next = uncoveredSpan(pane.getBoundingClientRect(), covers().map((c) => c.getBoundingClientRect()));
      setSpan((now) => (now && now.left === next.left && now.width === next.width ? now : next));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(pane);
    for (const cover of covers()) observer.observe(cover);
    window.addEventListener("resize", measure);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", measure);
    };
  }, [element, shown, panelKey]);
  return shown ? span : null;
}
