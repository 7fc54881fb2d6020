import { describe, expect, it } from "vitest";
import { uncoveredSpan } from "./coveredPage.ts";

// The page pane from x = 254 to x = 1232 (a docked sidebar on its left, the tool rail on its right).
const pane = { left: 254, right: 1232 };

describe("the part of the page a floating panel leaves in view", () => {
  it.each([
    ["nothing floats over it", [], { left: 0, width: 978 }],
    ["a 600 px panel on the right", [{ left: 632, right: 1232 }], { left: 0, width: 378 }],
    ["a 600 px panel on the left, over the sidebar too", [{ left: 48, right: 648 }], { left: 394, width: 584 }],
    ["a panel beside the pane, not over it", [{ left: 1232, right: 1280 }], { left: 0, width: 978 }],
    ["a panel in the middle: the wider side wins", [{ left: 400, right: 700 }], { left: 446, width: 532 }],
    ["a panel over the whole pane", [{ left: 48, right: 1280 }], { left: 0, width: 0 }],
  ])("%s", (_case, covers, span) => {
    expect(uncoveredSpan(pane, covers)).toEqual(span);
  });
});
