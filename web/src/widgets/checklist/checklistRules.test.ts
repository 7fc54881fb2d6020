import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  attemptBlock,
  autoOpenAllowed,
  checklistSteps,
  resetAutoOpenAttemptsForTests,
  startAutoOpener,
  type AttemptFacts,
  type AutoOpenFacts,
} from "./checklistRules.ts";

const allOn = { isOff: () => false, referralEnabled: true };

describe("checklist steps", () => {
  it("orders by persona; a teacher sees AI Check first; an unknown persona reads as student", () => {
    expect(checklistSteps(allOn, "teacher").map((s) => s.id)[0]).toBe("humanize");
    expect(checklistSteps(allOn, "nobody").map((s) => s.id)).toEqual(checklistSteps(allOn, "student").map((s) => s.id));
    expect(checklistSteps(allOn, null)[0]!.id).toBe("cowriter");
  });

  it("hides steps whose tools are off, and the referral without the programme", () => {
    const ids = checklistSteps({ isOff: (f) => f === "knowledge_base" || f === "aidetect", referralEnabled: false }, "academic").map((s) => s.id);
    expect(ids).toEqual(["translate", "cite", "paraphrase", "cowriter", "certificate"]);
  });
});

const now = Date.parse("2026-06-15T12:00:00Z");
const facts = (over: Partial<AutoOpenFacts> = {}): AutoOpenFacts => ({
  runtimeLoaded: true,
  autoOpenSwitch: true,
  userId: "u1",
  onboardingCompleted: true,
  createdAt: "2026-06-15T09:00:00Z",
  progressLoaded: true,
  complete: false,
  mark: null,
  windowWidth: 1280,
  now,
  ...over,
});

describe("automatic opening", () => {
  it.each<[string, Partial<AutoOpenFacts>, boolean]>([
    ["a new account", {}, true],
    ["an account 15 days old", { createdAt: "2026-05-31T11:00:00Z" }, false],
    ["no creation date", { createdAt: null }, false],
    ["an unreadable creation date", { createdAt: "yesterday" }, false],
    ["after closing it once", { mark: "closed" }, false],
    ["after opening it by hand", { mark: "manual" }, false],
    ["a 640 px window", { windowWidth: 640 }, false],
    ["onboarding not done", { onboardingCompleted: false }, false],
    ["the switch off", { autoOpenSwitch: false }, false],
    ["progress not loaded", { progressLoaded: false }, false],
    ["everything done", { complete: true }, false],
  ])("%s: %s", (_name, over, allowed) => {
    expect(autoOpenAllowed(facts(over))).toBe(allowed);
  });

  const attempt = (over: Partial<AttemptFacts> = {}): AttemptFacts => ({
    triggerVisible: true,
    tourActiveOrPending: false,
    pdfPreview: false,
    handoffAutorun: false,
    overlayOpen: false,
    msSinceLastKey: 10_000,
    ...over,
  });
  it("names what blocks an attempt", () => {
    expect(attemptBlock(attempt())).toBeNull();
    expect(attemptBlock(attempt({ msSinceLastKey: 1999 }))).toBe("typing");
    expect(attemptBlock(attempt({ triggerVisible: false, msSinceLastKey: 0 }))).toBe("trigger_hidden");
    expect(attemptBlock(attempt({ overlayOpen: true }))).toBe("overlay");
    expect(attemptBlock(attempt({ tourActiveOrPending: true }))).toBe("tour");
  });
});

describe("auto-open attempts", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetAutoOpenAttemptsForTests();
  });
  afterEach(() => vi.useRealTimers());

  const deps = (block: () => ReturnType<typeof attemptBlock>, open = vi.fn()) => ({
    setTimeout: (run: () => void, ms: number) => setTimeout(run, ms),
    clearTimeout: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>),
    marked: () => false,
    block,
    open,
  });

  it("keeps postponing while the writer types, and opens once they pause", () => {
    let typing = true;
    const open = vi.fn();
    startAutoOpener(deps(() => (typing ? "typing" : null), open));
    vi.advanceTimersByTime(1500 + 4000 * 3);
    expect(open).not.toHaveBeenCalled();
    typing = false;
    vi.advanceTimersByTime(4000);
    expect(open).toHaveBeenCalledTimes(1);
  });

  it("gives up for the page after 15 blocked attempts, counted across checklists", () => {
    const block = vi.fn(() => "typing" as const);
    startAutoOpener(deps(block));
    vi.advanceTimersByTime(1500 + 4000 * 10);
    startAutoOpener(deps(block));
    vi.advanceTimersByTime(600_000);
    expect(block).toHaveBeenCalledTimes(15);
  });
});
