import { describe, expect, it } from "vitest";
import { followableUrl } from "./followableUrl.ts";

describe("link targets that may be followed", () => {
  it.each([
    ["  https://example.org/a?b=1 ", "https://example.org/a?b=1"],
    ["http://example.org", "http://example.org"],
    ["HTTPS://EXAMPLE.ORG", "HTTPS://EXAMPLE.ORG"],
    ["mailto:a@b.c", "mailto:a@b.c"],
    ["javascript:alert(1)", null],
    ["JAVASCRIPT:alert(1)", null],
    ["java\tscript:alert(1)", null],
    [" \u0001javascript:alert(1)", null],
    ["data:text/html,x", null],
    ["file:///etc/passwd", null],
    ["kestro-app://documents", null],
    ["/relative", null],
    ["//example.org", null],
    ["https://", null],
    ["mailto:", null],
    ["", null],
    [42, null],
    [null, null],
  ])("%j -> %j", (href, expected) => {
    expect(followableUrl(href)).toBe(expected);
  });
});
