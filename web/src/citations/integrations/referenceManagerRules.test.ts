import { describe, expect, it } from "vitest";
import { claimMendeleyState, isAllowedAuthUrl } from "./referenceManagerRules.ts";

describe("connecting reference managers", () => {
  it.each([
    ["https://www.mendeley.com/oauth/authorize?x=1", true],
    ["http://127.0.0.1:4000/__mendeley/consent", true],
    ["http://localhost/consent", true],
    ["http://mendeley.com/oauth", false],
    ["javascript:alert(1)", false],
    ["not a url", false],
  ])("sends the writer to %s: %s", (url, allowed) => {
    expect(isAllowedAuthUrl(url)).toBe(allowed);
  });

  it("completes a returned state once", () => {
    expect(claimMendeleyState("s-1")).toBe(true);
    expect(claimMendeleyState("s-1")).toBe(false);
    expect(claimMendeleyState("s-2")).toBe(true);
  });
});
