import { describe, expect, it } from "vitest";
import { slashTokenAt, withoutToken } from "./slashToken.ts";

describe("slash token", () => {
  it.each([
    ["/form", 5, { start: 0, end: 5, query: "form" }],
    ["Please /ci now", 10, { start: 7, end: 10, query: "ci" }],
    ["and/or", 6, null],
    ["/cite then", 10, null],
    ["", 0, null],
  ])("%j at %i", (text, caret, expected) => {
    expect(slashTokenAt(text, caret)).toEqual(expected);
  });

  it("dropping the token keeps the rest of the draft", () => {
    const text = "Keep this /cit and that";
    const token = slashTokenAt(text, 14)!;
    expect(withoutToken(text, token)).toEqual({ text: "Keep this and that", caret: 10 });
  });
});
