import { describe, expect, it } from "vitest";
import { BUILTIN_SKILL_COUNT, builtinSkills, filterSkills, missingParam, skillDisplayText } from "./skills.ts";

describe("assistant skills", () => {
  it("ships the built-in table with catalogue labels", () => {
    const skills = builtinSkills();
    expect(BUILTIN_SKILL_COUNT).toBe(51);
    expect(new Set(skills.map((s) => s.slug)).size).toBe(51);
    expect(skills.find((s) => s.slug === "formalize")).toMatchObject({ label: "Formalize", mode: "edit", requiresSelection: true, builtin: true });
    expect(skills.find((s) => s.slug === "deep-research")).toMatchObject({ primaryTool: "deep_research", forcePrimaryTool: false });
  });

  it("filters by slug prefix or label substring, ignoring case", () => {
    const slugs = filterSkills(builtinSkills(), "CIT").map((s) => s.slug);
    expect(slugs).toEqual(expect.arrayContaining(["cite", "cite-paragraph", "cite-source", "citation-gaps", "cross-refs"]));
    // "Find uncited claims" and "Check citations ↔ references" match by label only.
    expect(slugs).not.toContain("formalize");
    expect(filterSkills(builtinSkills(), "")).toHaveLength(51);
  });

  it("asks for a missing required choice, and shows chosen values by their labels", () => {
    const translate = builtinSkills().find((s) => s.slug === "translate")!;
    expect(missingParam(translate, {})?.key).toBe("targetLang");
    expect(missingParam(translate, { targetLang: "uk" })).toBeNull();
    expect(skillDisplayText(translate, { targetLang: "uk" })).toBe("/translate · Ukrainian");
    expect(skillDisplayText(translate)).toBe("/translate");
  });
});
