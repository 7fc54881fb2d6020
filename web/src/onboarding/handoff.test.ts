import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const createDocument = vi.fn();
vi.mock("../core/documents/documentsApi.ts", () => ({ createDocument: (...args: unknown[]) => createDocument(...args) }));

const {
  HANDOFF_AUTORUN_KEY,
  HANDOFF_PANEL_KEY,
  TOOL_HANDOFF_KEY,
  applyToolHandoff,
  captureToolHandoff,
  handoffHtml,
  handoffIdempotencyKey,
  handoffTitle,
  readPendingHandoff,
  takeHandoffPanel,
} = await import("./handoff.ts");
const { readPostOnboardingReturn } = await import("../core/session/postOnboardingReturn.ts");

const NOW = Date.parse("2026-12-17T12:00:00Z");

/** The fragment parameter a marketing page writes: base64url of UTF-8 JSON, unpadded. */
function encode(value: unknown): string {
  return Buffer.from(JSON.stringify(value), "utf8").toString("base64url");
}

function at(hash: string) {
  window.history.replaceState(null, "", `/documents?x=1${hash}`);
}

const stored = () => JSON.parse(localStorage.getItem(TOOL_HANDOFF_KEY) ?? "null") as { text: string; tool: string; ts: number } | null;

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  createDocument.mockReset();
});
afterEach(() => window.history.replaceState(null, "", "/"));

describe("capturing a hand-off from the address", () => {
  it.each([
    {
      name: "d beside another parameter: only the other stays",
      hash: `#tab=2&d=${encode({ t: "Hola, ¿qué tal? 😀", s: "paraphrasing-tool" })}`,
      left: "#tab=2",
      kept: { text: "Hola, ¿qué tal? 😀", tool: "paraphrasing-tool" },
    },
    { name: "an undecodable d is removed and ignored", hash: "#d=%%%not-base64", left: "", kept: null },
    { name: "valid base64 that is not UTF-8 JSON", hash: `#d=${Buffer.from([0xff, 0xfe, 0x7b]).toString("base64url")}`, left: "", kept: null },
    { name: "a blank text", hash: `#d=${encode({ t: "  \n ", s: "rewrite" })}`, left: "", kept: null },
    { name: "a bad slug becomes empty", hash: `#d=${encode({ t: "text", s: "../../Evil Slug" })}`, left: "", kept: { text: "text", tool: "" } },
    { name: "an array is not a hand-off", hash: `#d=${encode(["t", "s"])}`, left: "", kept: null },
  ])("$name", ({ hash, left, kept }) => {
    at(hash);
    captureToolHandoff(NOW);
    expect(window.location.hash).toBe(left);
    expect(window.location.pathname + window.location.search).toBe("/documents?x=1");
    expect(stored()).toEqual(kept ? { ...kept, ts: NOW } : null);
  });

  it("keeps the first 20,000 characters of a 30,000-character text, never half an emoji", () => {
    at(`#d=${encode({ t: "a".repeat(30_000), s: "" })}`);
    captureToolHandoff(NOW);
    expect(stored()!.text).toHaveLength(20_000);

    at(`#d=${encode({ t: "a".repeat(19_999) + "😀" + "b", s: "" })}`);
    captureToolHandoff(NOW);
    expect(stored()!.text).toBe("a".repeat(19_999));
  });

  it("leaves an address without d alone", () => {
    at("#section=2");
    expect(captureToolHandoff(NOW)).toBe(false);
    expect(window.location.hash).toBe("#section=2");
  });
});

describe("the pending hand-off", () => {
  it("is ignored and deleted once older than an hour, or unreadable", () => {
    localStorage.setItem(TOOL_HANDOFF_KEY, JSON.stringify({ text: "private words", tool: "", ts: NOW - 60 * 60 * 1000 - 1 }));
    expect(readPendingHandoff(NOW)).toBeNull();
    expect(localStorage.getItem(TOOL_HANDOFF_KEY)).toBeNull();

    localStorage.setItem(TOOL_HANDOFF_KEY, "{not json");
    expect(readPendingHandoff(NOW)).toBeNull();
    expect(localStorage.getItem(TOOL_HANDOFF_KEY)).toBeNull();

    localStorage.setItem(TOOL_HANDOFF_KEY, JSON.stringify({ text: "fresh", tool: "rewrite", ts: NOW - 1000 }));
    expect(readPendingHandoff(NOW)).toEqual({ text: "fresh", tool: "rewrite", ts: NOW - 1000 });
  });
});

describe("the document a hand-off becomes", () => {
  it.each([
    ["a".repeat(61), "a".repeat(57) + "…"],
    ["a".repeat(60), "a".repeat(60)],
    ["  First\n\n  line \t here ", "First line here"],
    [" \n ", "Untitled"],
  ])("title of %j is %j", (text, title) => {
    expect(handoffTitle(text)).toBe(title);
  });

  it.each([
    ["one\r\ntwo\n\n\nthree", "<p>one<br>two</p><p>three</p>"],
    ['<img src=x onerror=alert(1)> & "q"', "<p>&lt;img src=x onerror=alert(1)&gt; &amp; &quot;q&quot;</p>"],
    ["\n\n\n", "<p></p>"],
  ])("content of %j", (text, html) => {
    expect(handoffHtml(text)).toBe(html);
  });
});

describe("applying a hand-off", () => {
  function pending(tool: string, text = "Sentence one.\n\nSentence two.") {
    localStorage.setItem(TOOL_HANDOFF_KEY, JSON.stringify({ text, tool, ts: NOW - 5000 }));
    return { text, tool, ts: NOW - 5000 };
  }

  it("creates one document, claims the record and leaves the panel and the return path for it", async () => {
    const handoff = pending("paraphrasing-tool");
    createDocument.mockResolvedValue({ id: "doc-1" });
    const [a, b] = await Promise.all([applyToolHandoff(() => NOW), applyToolHandoff(() => NOW)]);
    expect([a, b]).toEqual(["/documents/doc-1", "/documents/doc-1"]);
    expect(createDocument).toHaveBeenCalledTimes(1);
    expect(createDocument).toHaveBeenCalledWith(
      { title: "Sentence one. Sentence two.", content: "<p>Sentence one.</p><p>Sentence two.</p>", source: "tool_handoff" },
      { idempotencyKey: handoffIdempotencyKey(handoff) },
    );
    // The writer's text is gone from storage; a hash stays for the hour, for the same link in another tab.
    expect(localStorage.getItem(TOOL_HANDOFF_KEY)).not.toContain("Sentence");
    expect(readPendingHandoff(NOW)).toBeNull();
    expect(readPostOnboardingReturn(NOW)).toBe("/documents/doc-1");
    expect(sessionStorage.getItem(HANDOFF_AUTORUN_KEY)).toBeNull();
    expect(takeHandoffPanel("other-doc", NOW)).toBeNull();
    expect(takeHandoffPanel("doc-1", NOW)).toBe("paraphrase");
    expect(sessionStorage.getItem(HANDOFF_PANEL_KEY)).toBeNull();
    expect(await applyToolHandoff(() => NOW)).toBeNull();
  });

  it("records an assistant run for a tool with an instruction", async () => {
    pending("wordiness-checker");
    createDocument.mockResolvedValue({ id: "doc-2" });
    await applyToolHandoff(() => NOW);
    expect(JSON.parse(sessionStorage.getItem(HANDOFF_AUTORUN_KEY)!)).toEqual({ documentId: "doc-2", tool: "wordiness-checker", ts: NOW });
  });

  it("gives the same link opened in a second tab the same key, even after the first tab claimed it", async () => {
    const link = `#d=${encode({ t: "Same words.", s: "rewrite" })}`;
    at(link);
    captureToolHandoff(NOW - 3000);
    at(link);
    captureToolHandoff(NOW - 2000);
    const first = readPendingHandoff(NOW)!;
    expect(first.ts).toBe(NOW - 3000);
    createDocument.mockResolvedValue({ id: "doc-9" });
    await applyToolHandoff(() => NOW);

    at(link);
    captureToolHandoff(NOW - 1000);
    const second = readPendingHandoff(NOW)!;
    expect(handoffIdempotencyKey(second)).toBe(handoffIdempotencyKey(first));
    at(`#d=${encode({ t: "Other words.", s: "rewrite" })}`);
    captureToolHandoff(NOW);
    expect(handoffIdempotencyKey(readPendingHandoff(NOW)!)).not.toBe(handoffIdempotencyKey(first));
  });

  it("puts the record back when the create fails, so the text is not lost", async () => {
    const handoff = pending("rewrite");
    createDocument.mockRejectedValue(new Error("offline"));
    expect(await applyToolHandoff(() => NOW)).toBeNull();
    expect(stored()).toEqual(handoff);
  });

  it("does not put a failed record back over another hand-off that arrived meanwhile", async () => {
    pending("rewrite", "old text");
    createDocument.mockImplementation(async () => {
      localStorage.setItem(TOOL_HANDOFF_KEY, JSON.stringify({ text: "new text", tool: "", ts: NOW }));
      throw new Error("offline");
    });
    await applyToolHandoff(() => NOW);
    expect(stored()!.text).toBe("new text");
  });

  it("opens a handed-off panel only within the hour", () => {
    sessionStorage.setItem(HANDOFF_PANEL_KEY, JSON.stringify({ documentId: "d", panel: "grammar", at: NOW - 2 * 60 * 60 * 1000 }));
    expect(takeHandoffPanel("d", NOW)).toBeNull();
    expect(sessionStorage.getItem(HANDOFF_PANEL_KEY)).toBeNull();
  });
});
