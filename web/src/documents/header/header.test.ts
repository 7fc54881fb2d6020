import { afterEach, describe, expect, it, vi } from "vitest";
import type { Editor } from "@tiptap/core";
import { createTestEditor, describeBlocks } from "../../editor/proposedEdits/testEditor.ts";
import { saveStateOf, shortError } from "./saveState.ts";
import { hasPrintableContent, printInFrame, printPage } from "./printDocument.ts";
import { isEmptyDocument, startWriting } from "./StartPanel.tsx";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
  vi.useRealTimers();
  document.querySelectorAll("iframe").forEach((f) => f.remove());
});

describe("the save state", () => {
  const base = { isSaving: false, saveError: null as string | null, isDirty: false, lastSavedAt: null as string | null };
  it.each([
    { name: "saving wins over everything", facts: { ...base, isSaving: true, saveError: "x", isDirty: true }, online: false, state: "saving" },
    { name: "a failed save", facts: { ...base, saveError: "Server error", isDirty: true }, online: true, state: "error" },
    { name: "offline with unsaved changes, though no save failed", facts: { ...base, isDirty: true, lastSavedAt: "2026-01-01" }, online: false, state: "offline" },
    { name: "offline and clean", facts: { ...base, lastSavedAt: "2026-01-01" }, online: false, state: "saved" },
    { name: "unsaved changes", facts: { ...base, isDirty: true }, online: true, state: "dirty" },
    { name: "never saved", facts: base, online: true, state: "not_saved" },
  ])("$name reads $state", ({ facts, online, state }) => {
    expect(saveStateOf(facts, online)).toBe(state);
  });

  it("cuts a long error to 137 characters and an ellipsis", () => {
    expect(shortError("e".repeat(140))).toBe("e".repeat(140));
    expect(shortError("e".repeat(141))).toBe(`${"e".repeat(137)}…`);
  });
});

describe("printing", () => {
  it("escapes the title, wraps the editor's HTML and runs no scripts in the frame", () => {
    const page = printPage('<script>alert("x")</script>', "<h1>Essay</h1><p>Text</p>");
    expect(page).toContain("<title>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;</title>");
    expect(page).toContain('<article class="kestro-print"><h1>Essay</h1><p>Text</p></article>');
    const frame = printInFrame("Essay", "<p>Text</p>");
    expect(frame.getAttribute("sandbox")).toBe("allow-same-origin allow-modals");
    expect(frame.srcdoc).toContain("<p>Text</p>");
    expect(frame.hasAttribute("src")).toBe(false);
  });

  it("removes the frame after a minute at the latest", () => {
    vi.useFakeTimers();
    const frame = printInFrame("Essay", "<p>Text</p>");
    expect(document.body.contains(frame)).toBe(true);
    vi.advanceTimersByTime(60_000);
    expect(document.body.contains(frame)).toBe(false);
  });

  it.each([
    ["", "<h1></h1><p></p>", false],
    ["  \n ", "<p></p>", false],
    ["", '<p><img src="x.png"></p>', true],
    ["Essay", "<h1>Essay</h1>", true],
  ])("text %j with %s is printable: %s", (text, html, printable) => {
    expect(hasPrintableContent(text, html)).toBe(printable);
  });
});

describe("the start panel", () => {
  it.each([
    ["<h1></h1>", true],
    ["<h1>Essay</h1><p></p><p></p>", true],
    ["<h1>Essay</h1><p>One word</p>", false],
    ["<p>Text</p>", false],
    ["<h1>A</h1><h2></h2>", false],
  ])("%s is empty: %s", (html, empty) => {
    editor = createTestEditor(html);
    expect(isEmptyDocument(editor.state.doc)).toBe(empty);
  });

  it("'Write or paste text' adds a paragraph after a lone heading and puts the caret there", () => {
    editor = createTestEditor("<h1>Essay</h1>");
    startWriting(editor);
    expect(describeBlocks(editor.state.doc)).toEqual(["h1 Essay", "p"]);
    expect(editor.state.selection.$from.parent.type.name).toBe("paragraph");
  });
});
