import { beforeEach, describe, expect, it, vi } from "vitest";
import { clarityScore, grammarScore, overallScore, scoreTone, type Scorecard } from "./scorecard.ts";
import { documentCheckStore, gateController, gateDecision, readStoredFixes } from "./documentCheckGate.ts";
import type { GrammarController } from "./grammarController.ts";
import type { GrammarMatch } from "./scanText.ts";

describe("scores", () => {
  it.each([
    ["ok", 5, 100, 60],
    ["ok", 13, 100, 0],
    ["ok", 0, 100, 100],
    ["ok", 1, 400, 98],
    ["loading", 1, 100, null],
    ["ok", 1, 0, null],
  ] as const)("grammar in phase %s with %i issues in %i words scores %s", (phase, issues, words, score) => {
    expect(grammarScore(phase, issues, words)).toBe(score);
  });

  it("takes clarity from hard and very hard sentences", () => {
    const s = (n: number) => Array.from({ length: n }, () => ({ text: "", wordCount: 0, grade: 0, difficulty: "hard" as const }));
    expect(clarityScore({ sentences: 10, hardSentences: s(2), veryHardSentences: s(1) })).toBe(80);
    expect(clarityScore({ sentences: 2, hardSentences: s(0), veryHardSentences: s(5) })).toBe(0);
    expect(clarityScore({ sentences: 0, hardSentences: [], veryHardSentences: [] })).toBeNull();
  });

  it("averages only the scores that exist", () => {
    const card = (over: Partial<Scorecard>): Scorecard => ({
      words: 100,
      grammar: { score: null, issues: 0, checked: false },
      clarity: { score: null, hardSentences: 0, weakWords: 0, grade: 0, gradeLabel: null },
      citations: { count: 0 },
      certificate: null,
      review: { checks: [], completed: 0, total: 6 },
      ...over,
    });
    expect(overallScore(card({}))).toEqual({ score: null, count: 0 });
    expect(
      overallScore(
        card({
          grammar: { score: 60, issues: 5, checked: true },
          clarity: { score: 91, hardSentences: 1, weakWords: 0, grade: 8, gradeLabel: "good" },
          review: {
            checks: [
              { id: "tone", status: "completed", score: 70, findings: 0, stale: false },
              { id: "proofread", status: "running", score: null, findings: 0, stale: false },
            ],
            completed: 1,
            total: 6,
          },
        }),
      ),
    ).toEqual({ score: 74, count: 3 });
    expect([null, 80, 79, 50, 49].map(scoreTone)).toEqual(["muted", "success", "warning", "warning", "destructive"]);
  });
});

describe("free-fix gate", () => {
  beforeEach(() => {
    localStorage.clear();
    documentCheckStore.setState({ fixes: {}, requests: 0, dismissedAt: {} });
  });

  it.each([
    [true, 150, 0, { gated: true, freeLeft: 3, locked: false }],
    [true, 150, 3, { gated: true, freeLeft: 0, locked: true }],
    [true, 149, 9, { gated: false, freeLeft: 0, locked: false }],
    [false, 500, 9, { gated: false, freeLeft: 0, locked: false }],
  ])("offer %s, %i words, %i fixes", (hasOffer, words, fixes, decision) => {
    expect(gateDecision({ hasOffer, documentId: "d1", words, fixes })).toEqual(decision);
  });

  it("reads only positive whole numbers from storage", () => {
    for (const [raw, n] of [["2", 2], ["-1", 0], ["1.5", 0], ["x", 0], ["0", 0]] as const) {
      localStorage.setItem("kestro.documentCheck.fixes.d1", raw);
      expect(readStoredFixes("d1")).toBe(n);
    }
  });

  it("counts fixes while gated, asks for the offer when locked, and never fixes all while gated", () => {
    const controller = { applyFix: vi.fn(), fixAll: vi.fn() } as unknown as GrammarController;
    const match = { offset: 0, length: 2, rule: "R", severity: "", message: "", replacements: ["x"], context: null } as GrammarMatch;
    const open = gateController(controller, gateDecision({ hasOffer: true, documentId: "d1", words: 150, fixes: 2 }), "d1");
    open.applyFix(match);
    expect(controller.applyFix).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem("kestro.documentCheck.fixes.d1")).toBe("1");
    open.fixAll();
    expect(controller.fixAll).not.toHaveBeenCalled();
    expect(documentCheckStore.getState().requests).toBe(1);

    const locked = gateController(controller, gateDecision({ hasOffer: true, documentId: "d1", words: 150, fixes: 3 }), "d1");
    expect(locked.display([match])[0]!.replacements).toEqual([]);
    locked.applyFix(match);
    expect(controller.applyFix).toHaveBeenCalledTimes(1);
    expect(documentCheckStore.getState().requests).toBe(2);
  });
});
