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

describe("what the start loads ahead", () => {
  // session: null before the restore has answered, then whether it found a session.
  it.each([
    ["/documents/abc", false, null, []],
    ["/documents/abc", false, true, ["layout", "workspace"]],
    ["/documents/abc", false, false, ["signin"]],
    ["/", false, true, ["layout", "landing"]],
    ["/", false, false, ["signin"]],
    ["/documents/new", false, true, ["layout"]],
    ["/documents/:id", false, true, ["layout"]],
    ["/library", false, true, ["layout"]],
    ["/login", false, false, []],
    ["/login", false, true, []],
    ["/r/CODE", false, false, []],
    ["/roadmapper", false, true, ["layout"]],
    ["/onboarding", false, null, ["onboarding"]],
    ["/onboarding", false, true, []],
    ["/onboarding", true, null, []],
    ["/auth/callback", false, null, ["onboarding"]],
    ["/auth/callback", false, false, []],
  ] as const)("%s (compact %s, session %s) loads %j", (path, compact, session, plan) => {
    expect(prefetchPlan(path, compact, session)).toEqual(plan);
  });
});
