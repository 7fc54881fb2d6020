// Where the tour's card goes beside its target: the first side, of the step's
// preferred ones and then the rest, on which the whole card fits inside the viewport
// with its margin.

export type Side = "top" | "bottom" | "left" | "right";

export const CARD_WIDTH = 320;
export const CARD_HEIGHT = 172;
export const CARD_GAP = 14;
export const ARROW = 10;
export const ARROW_WIDTH = 16;
export const VIEWPORT_MARGIN = 18;

export interface Rect {
  top: number;
  left: number;
  right: number;
  bottom: number;
}

const ALL_SIDES: readonly Side[] = ["top", "bottom", "left", "right"];

export function fits(side: Side, target: Rect, viewport: { width: number; height: number }): boolean {
  const reach = CARD_GAP + ARROW;
  switch (side) {
    case "top":
      return target.top - reach - CARD_HEIGHT >= VIEWPORT_MARGIN;
    case "bottom":
      return target.bottom + reach + CARD_HEIGHT <= viewport.height - VIEWPORT_MARGIN;
    case "left":
      return target.left - reach - CARD_WIDTH >= VIEWPORT_MARGIN;
    case "right":
      return target.right + reach + CARD_WIDTH <= viewport.width - VIEWPORT_MARGIN;
  }
}

export function placeCard(target: Rect, preferred: readonly Side[], viewport: { width: number; height: number }): Side {
  const order = [...preferred, ...ALL_SIDES.filter((s) => !preferred.includes(s))];
  return order.find((side) => fits(side, target, viewport)) ?? "bottom";
}

const clamp = (value: number, min: number, max: number) => Math.min(Math.max(value, min), Math.max(min, max));

/** The card's top-left corner on a side, slid along it to stay inside the margin. */
export function cardPosition(side: Side, target: Rect, viewport: { width: number; height: number }): { top: number; left: number } {
  const reach = CARD_GAP + ARROW;
  const centreX = (target.left + target.right) / 2 - CARD_WIDTH / 2;
  const centreY = (target.top + target.bottom) / 2 - CARD_HEIGHT / 2;
  const maxLeft = viewport.width - VIEWPORT_MARGIN - CARD_WIDTH;
  const maxTop = viewport.height - VIEWPORT_MARGIN - CARD_HEIGHT;
  switch (side) {
    case "top":
      return { top: target.top - reach - CARD_HEIGHT, left: clamp(centreX, VIEWPORT_MARGIN, maxLeft) };
    case "bottom":
      return { top: clamp(target.bottom + reach, VIEWPORT_MARGIN, maxTop), left: clamp(centreX, VIEWPORT_MARGIN, maxLeft) };
    case "left":
      return { top: clamp(centreY, VIEWPORT_MARGIN, maxTop), left: target.left - reach - CARD_WIDTH };
    case "right":
      return { top: clamp(centreY, VIEWPORT_MARGIN, maxTop), left: target.right + reach };
  }
}
