import { describe, expect, it } from "vitest";
import { acceptedRedirect, overlayTarget } from "./overlayTarget.ts";

describe("overlay redirect targets", () => {
  it.each([
    [null, "kestrooverlay://auth"],
    ["kestro://auth", "kestro://auth"],
    ["kestrooverlay://auth?from=menu", "kestrooverlay://auth?from=menu"],
    ["https://kestro.ai/auth", null],
    ["http://127.0.0.1:8787/", null],
    ["kestro://auth@evil.example", null],
    ["kestro://evil.example/auth", null],
    ["kestro://auth/../x", null],
    ["kestrooverlay://auth#frag", null],
    ["javascript:alert(1)//kestro://auth", null],
  ])("%s -> %s", (raw, expected) => {
    expect(acceptedRedirect(raw)).toBe(expected);
  });

  it("appends the code and state after '?' or '&'", () => {
    expect(overlayTarget("kestro://auth", "c 1", "s")).toBe("kestro://auth?code=c+1&state=s");
    expect(overlayTarget("kestrooverlay://auth?from=menu", "c", null)).toBe("kestrooverlay://auth?from=menu&code=c");
  });
});
