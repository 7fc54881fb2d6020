import { describe, expect, it } from "vitest";
import { placeMark } from "./caretIndicator.ts";

const surface = { top: 100, bottom: 700, left: 50, right: 850 };

describe("where the caret mark goes", () => {
  it.each([
    ["above the line, centred on the caret", { left: 300, top: 400, bottom: 418 }, 400, { left: 294, top: 382 }],
    ["above the top of a wrapped paragraph's first line", { left: 300, top: 430, bottom: 448 }, 400, { left: 294, top: 382 }],
    ["beside the caret when the line is near the surface's top", { left: 300, top: 110, bottom: 128 }, 110, { left: 308, top: 112 }],
    ["beside, but short of the surface's right edge", { left: 845, top: 105, bottom: 123 }, 105, { left: 836, top: 107 }],
    ["nowhere when the caret is scrolled out of the surface", { left: 300, top: 720, bottom: 738 }, 720, null],
  ])("%s", (_name, caret, lineTop, expected) => {
    expect(placeMark(caret, lineTop, surface)).toEqual(expected);
  });
});
