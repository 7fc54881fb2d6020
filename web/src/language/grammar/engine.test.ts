import { describe, expect, it, vi } from "vitest";
import { createTestEditor } from "../../editor/proposedEdits/testEditor.ts";
import {
  grammarHighlightItems,
  textFormOf,
  leafAwareFix,
  plainRangeToDocRanges,
  plainTextSegments,
  touchesLeaf,
} from "./grammarPlainTextMap.ts";
import { changedRegion, dismissKey, displaySeverity, maskFormulas, mergeMatches, visibleMatches, type GrammarMatch } from "./scanText.ts";
import { FixAppliedQueue, type FixAppliedDeps } from "./fixAppliedQueue.ts";

const paragraphs = (n: number) => Array.from({ length: n }, (_, i) => `Paragraph ${i + 1} has some words.`);

function match(offset: number, length: number, rule = "R", replacements: string[] = ["x"]): GrammarMatch {
  return { offset, length, rule, severity: "error", message: "m", replacements, context: null };
}

describe("changed region", () => {
  const old = paragraphs(10).join("\n\n");
  const edited = (i: number, change: (p: string) => string) =>
    paragraphs(10)
      .map((p, k) => (k === i ? change(p) : p))
      .join("\n\n");

  it("sends the paragraph of an edit and one on each side", () => {
    const next = edited(4, (p) => p.replace("some", "many more"));
    const r = changedRegion(old, next, false);
    expect(next.slice(r.start, r.end)).toBe(paragraphs(10).slice(3, 6).join("\n\n").replace("5 has some", "5 has many more"));
    expect(r.previousTo).toBe(r.end - ("many more".length - "some".length));
  });

  it.each([
    ["the first paragraph", 0, (p: string) => `${p} More`, [0, 2]],
    ["the last paragraph", 9, (p: string) => `${p} More`, [8, 10]],
    ["a deletion", 6, (p: string) => p.replace(" some", ""), [5, 8]],
  ] as const)("widens %s to whole paragraphs", (_name, i, change, [from, to]) => {
    const next = edited(i, change);
    const r = changedRegion(old, next, false);
    const expected = next.split("\n\n").slice(from, to).join("\n\n");
    expect(next.slice(r.start, r.end)).toBe(expected);
  });

  it("takes the whole text when forced, first checked or unchanged", () => {
    expect(changedRegion(old, old + "!", true)).toMatchObject({ start: 0, end: old.length + 1, whole: true });
    expect(changedRegion(null, old, false)).toMatchObject({ start: 0, end: old.length, whole: true });
    expect(changedRegion(old, old, false).whole).toBe(true);
  });
});

describe("merging an answer", () => {
  it("keeps matches before the region, shifts those after it and takes the region's from the answer", () => {
    const old = paragraphs(10).join("\n\n");
    const next = old.replace("Paragraph 5 has some", "Paragraph 5 has very many");
    const r = changedRegion(old, next, false);
    const before = match(old.indexOf("Paragraph 2"), 9, "A");
    const inside = match(old.indexOf("Paragraph 5"), 9, "B");
    const afterAt = old.indexOf("Paragraph 9");
    const earlier = [before, inside, match(afterAt, 9, "C")];
    const fresh = [match(0, 4, "D")];
    const merged = mergeMatches(earlier, r, fresh);
    const delta = next.length - old.length;
    expect(merged.map((m) => [m.rule, m.offset])).toEqual([
      ["A", before.offset],
      ["D", r.start],
      ["C", afterAt + delta],
    ]);
    expect(next.slice(afterAt + delta, afterAt + delta + 9)).toBe("Paragraph");
  });
});

describe("masking", () => {
  it("replaces an inline formula with underscores of the same length", () => {
    const text = "$x+y=z$ holds here.\n\nAnd $a\nb$ too.";
    const masked = maskFormulas(text);
    expect(masked).toBe("_______ holds here.\n\nAnd __\n__ too.");
    expect(masked.length).toBe(text.length);
  });
});

describe("severity, dismiss keys and visible matches", () => {
  it.each([
    ["Suggestion", "R", "suggestion"],
    ["minor hint", "R", "suggestion"],
    ["Warning", "R", "warning"],
    ["error", "STYLE_WORDY", "warning"],
    ["", "TYPO", "error"],
  ])("severity %j with rule %s shows as %s", (severity, rule, shown) => {
    expect(displaySeverity({ severity, rule })).toBe(shown);
  });

  it("hides dismissed matches and matches over a word a fix put in", () => {
    const text = "He go to the market to buy there bread.";
    const go = match(3, 2, "AGREE");
    const there = match(text.indexOf("there"), 5, "THERE");
    const dismissed = new Set([dismissKey(there, text)]);
    expect(dismissKey(there, text)).toBe("THERE::there");
    expect(visibleMatches([go, there], text, dismissed, new Set())).toEqual([go]);
    expect(visibleMatches([go, there], text, new Set(), new Set(["market"]))).toEqual([go, there]);
    expect(visibleMatches([go, match(13, 6, "M")], text, new Set(), new Set(["market"]))).toEqual([go]);
  });
});

describe("plain text map", () => {
  it("matches the editor's text and maps ranges around a citation and a surrogate pair", () => {
    const editor = createTestEditor(
      '<h1>Title</h1><p>An 😀 emoji and teh <span data-kestro-citation="c1">[1]</span> end</p><p>Second para</p>',
    );
    const map = plainTextSegments(editor.state.doc);
    expect(map.text).toBe(editor.state.doc.textBetween(0, editor.state.doc.content.size, "\n\n", textFormOf));
    expect(map.text).toContain("teh [1] end\n\nSecond");
    const teh = map.text.indexOf("teh");
    expect(map.text.slice(teh, teh + 3)).toBe("teh");
    const [piece] = plainRangeToDocRanges(map, teh, teh + 3);
    expect(editor.state.doc.textBetween(piece!.from, piece!.to)).toBe("teh");
    // After the emoji (two UTF-16 units) positions still line up.
    const emoji = map.text.indexOf("emoji");
    const [e] = plainRangeToDocRanges(map, emoji, emoji + 5);
    expect(editor.state.doc.textBetween(e!.from, e!.to)).toBe("emoji");
    const second = map.text.indexOf("Second");
    const [s] = plainRangeToDocRanges(map, second, second + 6);
    expect(editor.state.doc.textBetween(s!.from, s!.to)).toBe("Second");

    // A match over "teh [1]" underlines only the text, never the citation.
    const cite = map.text.indexOf("[1]");
    const items = grammarHighlightItems(map, [{ id: "m", offset: teh, length: cite + 3 - teh, severity: "error" }], "m");
    expect(items.map((i) => editor.state.doc.textBetween(i.from, i.to))).toEqual(["teh "]);
    expect(items[0]!.active).toBe(true);

    // A fix next to the citation edits only the word; a fix that changes it is refused.
    expect(touchesLeaf(map, teh, cite + 3)).toBe(true);
    const fix = leafAwareFix(map, teh, "teh [1]", "the [1]");
    expect(fix.kind).toBe("apply");
    if (fix.kind === "apply") expect(editor.state.doc.textBetween(fix.from, fix.to)).toBe("eh");
    expect(leafAwareFix(map, teh, "teh [1]", "the [2]").kind).toBe("unsupported");
    expect(leafAwareFix(map, teh, "tex [1]", "the [1]").kind).toBe("stale");
    // An insertion right after the citation lands after the node.
    const after = leafAwareFix(map, cite, "[1]", "[1],");
    expect(after).toMatchObject({ kind: "apply", text: "," });
    // Never splits a surrogate pair: replacing one emoji by another replaces both units.
    const swap = leafAwareFix(map, map.text.indexOf("😀"), "😀", "😃");
    expect(swap).toMatchObject({ kind: "apply", text: "😃" });
    if (swap.kind === "apply") expect(swap.to - swap.from).toBe(2);
    editor.destroy();
  });
});

describe("fix-applied queue", () => {
  function fakeDeps() {
    let now = 0;
    const timers: Array<{ at: number; run: () => void }> = [];
    const posts: Array<{ at: number; rules: string[] }> = [];
    const deps: FixAppliedDeps = {
      now: () => now,
      setTimer: (run, ms) => {
        const t = { at: now + ms, run };
        timers.push(t);
        return t;
      },
      clearTimer: (t) => timers.splice(timers.indexOf(t as (typeof timers)[number]), 1),
      post: async (rules) => {
        posts.push({ at: now, rules });
      },
      sendOnExit: vi.fn(),
      onPageExit: vi.fn(),
    };
    const advance = async (ms: number) => {
      const end = now + ms;
      for (;;) {
        timers.sort((a, b) => a.at - b.at);
        const next = timers[0];
        if (!next || next.at > end) break;
        timers.shift();
        now = next.at;
        next.run();
        await Promise.resolve();
        await Promise.resolve();
      }
      now = end;
      await new Promise((r) => setTimeout(r, 0));
    };
    return { deps, posts, advance };
  }

  it("sends 1,200 quick fixes as 10 batches of 100 in the first minute, never queueing more than 1,000", async () => {
    const { deps, posts, advance } = fakeDeps();
    const queue = new FixAppliedQueue(deps);
    for (let i = 0; i < 1200; i++) {
      queue.add([`R${i}`]);
      expect(queue.queued).toBeLessThanOrEqual(1000);
    }
    await advance(59_000);
    expect(posts).toHaveLength(10);
    expect(posts.every((p) => p.rules.length === 100 && p.at < 60_000)).toBe(true);
    // The newest 1,000 were kept.
    expect(posts[0]!.rules[0]).toBe("R200");

    // More fixes wait until the window frees.
    queue.add(["late", null]);
    await advance(6000);
    expect(posts).toHaveLength(10);
    await advance(5000);
    expect(posts).toHaveLength(11);
    expect(posts[10]).toEqual({ at: 66_000, rules: ["late", ""] });
  });

  it("sends what the window allows with keep-alive requests when the page goes away", async () => {
    const { deps } = fakeDeps();
    const queue = new FixAppliedQueue(deps);
    queue.add(["A", "B"]);
    const exit = (deps.onPageExit as ReturnType<typeof vi.fn>).mock.calls[0]![0] as () => void;
    exit();
    expect(deps.sendOnExit).toHaveBeenCalledWith(["A", "B"]);
    expect(queue.queued).toBe(0);
  });
});
