import { afterEach, describe, expect, it, vi } from "vitest";
import { installFocusGuard } from "./focusGuard.ts";
import { prefetchPlan } from "./prefetch.ts";
import { installTranslationGuard } from "./translationGuard.ts";

afterEach(() => {
  document.body.innerHTML = "";
  document.documentElement.className = "";
});

describe("translation guard", () => {
  it("tolerates misplaced removals and insertions only while the page is translated, reporting each kind once", () => {
    const report = vi.fn();
    const uninstall = installTranslationGuard(report);
    try {
      const parent = document.createElement("div");
      const stranger = document.createElement("span");
      expect(() => parent.removeChild(stranger)).toThrow();

      document.documentElement.classList.add("translated-ltr");
      document.documentElement.lang = "de";
      expect(parent.removeChild(stranger)).toBe(stranger);
      parent.removeChild(stranger);
      const added = document.createElement("b");
      parent.insertBefore(added, stranger);
      expect(parent.lastChild).toBe(added);

      expect(report).toHaveBeenCalledTimes(2);
      expect(report).toHaveBeenCalledWith(expect.any(String), { dom_operation: "removeChild", translated_language: "de" });
    } finally {
      uninstall();
    }
  });
});

describe("focus guard", () => {
  it("blurs the focused element when a container around it becomes aria-hidden", async () => {
    const uninstall = installFocusGuard();
    const panel = document.createElement("div");
    const input = document.createElement("input");
    panel.append(input);
    document.body.append(panel);
    input.focus();
    expect(document.activeElement).toBe(input);
    panel.setAttribute("aria-hidden", "true");
    await new Promise((r) => setTimeout(r, 0));
    expect(document.activeElement).toBe(document.body);
    uninstall();
  });
});

describe("prefetch before the first render", () => {
  it.each([
    ["/documents/abc", false, ["layout", "workspace"]],
    ["/documents/new", false, ["layout"]],
    ["/documents/:id", false, ["layout"]],
    ["/library", false, ["layout"]],
    ["/login", false, []],
    ["/r/CODE", false, []],
    ["/roadmapper", false, ["layout"]],
    ["/onboarding", false, ["onboarding"]],
    ["/onboarding", true, []],
    ["/auth/callback", false, ["onboarding"]],
  ] as const)("%s (compact %s) loads %j", (path, compact, plan) => {
    expect(prefetchPlan(path, compact)).toEqual(plan);
  });
});
