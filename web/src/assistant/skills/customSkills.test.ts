import { describe, expect, it } from "vitest";
import { customSlugProblem, draftBody, draftComplete, emptyDraft } from "./customSkills.ts";
import { filterSkills, builtinSkills, type SkillDefinition } from "./skills.ts";

describe("custom commands", () => {
  it.each([
    ["my-tone", null],
    ["tone2", null],
    ["", "empty"],
    ["my tone", "characters"],
    ["My-Tone", "characters"],
    ["tone_1", "characters"],
    ["résumé", "characters"],
    ["cite", "builtin"],
    ["deep-research", "builtin"],
    ["mine", "taken"],
  ])("%j → %j", (slug, problem) => {
    expect(customSlugProblem(slug, ["mine"])).toBe(problem);
  });

  it("joins the / menu, found by its command or its name", () => {
    const mine: SkillDefinition = { id: "skl_1", slug: "my-tone", label: "Warm reviewer", description: "", category: "structure", mode: "ask", requiresSelection: false, builtin: false, instruction: "Be warm." };
    const all = [...builtinSkills(), mine];
    expect(filterSkills(all, "my").map((s) => s.slug)).toContain("my-tone");
    expect(filterSkills(all, "warm").map((s) => s.slug)).toEqual(["my-tone"]);
  });

  it("saves only complete drafts, sending no command when editing", () => {
    const draft = { ...emptyDraft(), slug: "my-tone", label: " Warm ", instruction: "Be warm.", params: [{ key: "who", label: "", type: "select" as const, required: true, options: [{ label: "", value: "" }] }] };
    expect(draftComplete(draft)).toBe(false);
    const fixed = { ...draft, params: [{ ...draft.params[0]!, options: [{ label: "", value: "peer" }, { label: "", value: " " }] }] };
    expect(draftComplete(fixed)).toBe(true);
    expect(draftBody(fixed, false)).toEqual({
      label: "Warm",
      description: "",
      mode: "ask",
      instruction: "Be warm.",
      params: [{ key: "who", label: "who", type: "select", required: true, options: [{ label: "peer", value: "peer" }] }],
    });
    expect(draftBody(fixed, true).slug).toBe("my-tone");
  });
});
