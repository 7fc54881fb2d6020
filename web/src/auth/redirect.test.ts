import { describe, expect, it } from "vitest";
import { safeRedirectPath } from "./redirect.ts";

describe("safe redirect path", () => {
  it.each([
    ["/documents/42?tab=a", "/documents/42?tab=a"],
    ["  /billing  ", "/billing"],
    ["//evil.example/x", null],
    ["/\\evil.example", null],
    ["/ok\u0000", null],
    ["/ok\u007f", null],
    ["/line\nbreak", null],
    ["https://evil.example/", null],
    ["documents", null],
    ["", null],
    [undefined, null],
  ])("%j -> %j", (input, expected) => {
    expect(safeRedirectPath(input)).toBe(expected);
  });
});
