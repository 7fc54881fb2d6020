import { describe, expect, it } from "vitest";
import { cardPosition, placeCard, type Rect } from "./placeCard.ts";

const viewport = { width: 1280, height: 800 };
const box = (top: number, left: number, size = 40): Rect => ({ top, left, right: left + size, bottom: top + size });

describe("placeCard at each side's boundary", () => {
  // Reach: 14 px gap + 10 px arrow; card 320 x 172; margin 18.
  type S = "top" | "bottom" | "left" | "right";
  it.each<[string, Rect, S[], S]>([
    ["top fits exactly (top - 24 - 172 = 18)", box(214, 600), ["top", "bottom"], "top"],
    ["top misses by 1 px, the next preference wins", box(213, 600), ["top", "bottom"], "bottom"],
    ["bottom fits exactly (bottom + 196 = 782)", box(546, 600), ["bottom", "top"], "bottom"],
    ["bottom misses by 1 px", box(547, 600), ["bottom", "top"], "top"],
    ["left fits exactly (left - 24 - 320 = 18)", box(300, 362), ["left", "right"], "left"],
    ["left misses by 1 px", box(300, 361), ["left", "right"], "right"],
    ["right fits exactly (right + 344 = 1262)", box(300, 878), ["right", "left"], "right"],
    ["right misses by 1 px", box(300, 879), ["right", "left"], "left"],
  ])("%s", (_name, target, preferred, expected) => {
    expect(placeCard(target, preferred, viewport)).toBe(expected);
  });

  it("tries the other sides in the order top, bottom, left, right, and falls back to bottom", () => {
    expect(placeCard(box(300, 600), ["right"], { width: 900, height: 800 })).toBe("top");
    const huge: Rect = { top: 0, left: 0, right: 1280, bottom: 800 };
    expect(placeCard(huge, ["left", "top"], viewport)).toBe("bottom");
  });

  it("slides the card along its side to stay inside the margin", () => {
    expect(cardPosition("bottom", box(100, 0), viewport)).toEqual({ top: 164, left: 18 });
    expect(cardPosition("top", box(400, 1260, 20), viewport).left).toBe(1280 - 18 - 320);
  });
});
