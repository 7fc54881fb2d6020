import { describe, expect, it } from "vitest";
import { tierView } from "./tier.ts";

describe("AI tier", () => {
  it.each([
    ["a spark writer's stored native is not allowed: smart shows, none is sent", "spark", "native", { tier: null, displayTier: "smart" }],
    ["a pro writer keeps native", "pro", "native", { tier: "native", displayTier: "native" }],
    ["a free writer with nothing picked shows fluent", "free", null, { tier: null, displayTier: "fluent" }],
    ["an unknown plan counts as free", "gold", "smart", { tier: null, displayTier: "fluent" }],
  ] as const)("%s", (_name, plan, selected, expected) => {
    expect(tierView(plan, selected)).toMatchObject(expected);
  });
});
