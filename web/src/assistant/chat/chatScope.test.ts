import { describe, expect, it } from "vitest";
import { createTestEditor } from "../../editor/proposedEdits/testEditor.ts";
import { baseContext, chatContext, chosenScopeLabel, scopeLabel } from "./chatContext.ts";
import { addSelectionToChat, chatRequestStore } from "./chatRequests.ts";
import { continuation } from "./continuation.ts";

const t = (key: string, params?: Record<string, unknown>) => (params ? `${key}:${JSON.stringify(params)}` : key);
const essay = { surface: { kind: "document" as const, documentId: "d1" }, document: { id: "d1", title: "Essay" } };

describe("the chat's context", () => {
  it("follows the surface, narrows to mentions without duplicates, and widens to the whole library", () => {
    const base = baseContext(essay);
    expect(base).toEqual({ kind: "document", refs: [{ kind: "document", id: "d1", title: "Essay" }] });
    expect(baseContext({ surface: { kind: "pdf", sourceId: "s1" } })).toEqual({ kind: "pdf", refs: [{ kind: "pdf", id: "s1" }] });
    expect(baseContext({ surface: { kind: "graph" } })).toEqual({ kind: "library" });
    expect(baseContext({ ...essay, documentLess: true })).toEqual({ kind: "library" });

    const mentioned = chatContext(base, [{ kind: "document", id: "d1", title: "Essay again" }, { kind: "pdf", id: "s1", title: "Paper" }], false);
    expect(mentioned).toEqual({ kind: "mention", refs: [{ kind: "document", id: "d1", title: "Essay" }, { kind: "pdf", id: "s1", title: "Paper" }] });
    expect(chatContext(base, [{ kind: "pdf", id: "s1" }], true)).toEqual({ kind: "library" });
    expect(chatContext(base, [], false)).toBe(base);
  });

  it("shows beside a sent message only a scope the writer chose, and reads stored contexts defensively", () => {
    expect(chosenScopeLabel({ kind: "document", refs: [{ kind: "document", id: "d1", title: "Essay" }] }, t)).toBeNull();
    expect(chosenScopeLabel({ kind: "library" }, t)).toBe("cowriter.scope.library");
    expect(chosenScopeLabel({ kind: "mention", refs: [{ kind: "pdf", id: "s1", title: "Paper" }, { kind: "evil", id: "x" }, "junk", { kind: "note" }] }, t)).toBe("Paper");
    for (const junk of [null, "library", { kind: "everything" }, { kind: 3 }]) expect(chosenScopeLabel(junk, t)).toBeNull();
  });

  it.each([
    ["library", { kind: "library" as const }, "cowriter.scope.library"],
    ["notes", { kind: "notes" as const }, "cowriter.scope.notes"],
    ["the document's title", { kind: "document" as const, refs: [{ kind: "document" as const, id: "d1", title: "Essay" }] }, "Essay"],
    ["an untitled document", { kind: "document" as const, refs: [{ kind: "document" as const, id: "d1" }] }, "cowriter.scope.this_document"],
    ["an untitled PDF", { kind: "pdf" as const, refs: [{ kind: "pdf" as const, id: "s1" }] }, "cowriter.scope.this_pdf"],
    ["one mention", { kind: "mention" as const, refs: [{ kind: "note" as const, id: "n1" }] }, "cowriter.scope.note"],
    ["several mentions", { kind: "mention" as const, refs: [{ kind: "document" as const, id: "d1" }, { kind: "pdf" as const, id: "s1" }] }, 'cowriter.scope.sources:{"n":2}'],
  ])("labels %s", (_name, context, label) => {
    expect(scopeLabel(context, t)).toBe(label);
  });
});

describe("passages sent from the editor", () => {
  it("takes the selection trimmed, with blocks joined by a blank line, and nothing for a blank one", () => {
    const editor = createTestEditor("<p>One two.</p><p>Three.</p><p>Four.</p>");
    // From "two." to the start of the third paragraph.
    editor.commands.setTextSelection({ from: 5, to: 19 });
    expect(addSelectionToChat(editor)).toBe(true);
    expect(chatRequestStore.getState().cowriterChatAnchor).toMatchObject({ text: "two.\n\nThree.", from: 5, to: 19 });
    chatRequestStore.getState().setChatAnchor(null);
    const blank = createTestEditor("<p> </p>");
    blank.commands.setTextSelection({ from: 1, to: 2 });
    expect(addSelectionToChat(blank)).toBe(false);
    expect(chatRequestStore.getState().cowriterChatAnchor).toBeNull();
    editor.destroy();
    blank.destroy();
  });

  it("continues from the selection, the paragraph before the cursor, the text above an empty line, the last paragraph from the start, or writes an opening", () => {
    const editor = createTestEditor("<p>First idea here.</p><p>Second idea.</p><p></p>");
    // A selection: exactly that passage.
    expect(continuation(editor, { from: 7, to: 17 }, t)).toEqual({
      prompt: "cowriter.continue_prompt_prefix\n\nidea here.",
      anchor: { kind: "selection", from: 7, to: 17, text: "idea here." },
    });
    // The cursor inside the second paragraph: its text up to the cursor.
    expect(continuation(editor, { from: 26, to: 26 }, t).anchor).toEqual({ kind: "selection", from: 19, to: 26, text: "Second" });
    // The cursor in the empty last paragraph: the whole paragraph above it.
    expect(continuation(editor, { from: 34, to: 34 }, t).anchor).toEqual({ kind: "selection", from: 19, to: 31, text: "Second idea." });
    // The caret at the very start of a written document: its last paragraph.
    expect(continuation(editor, { from: 1, to: 1 }, t).anchor).toEqual({ kind: "selection", from: 19, to: 31, text: "Second idea." });
    const empty = createTestEditor("<p></p>");
    expect(continuation(empty, { from: 1, to: 1 }, t)).toEqual({ prompt: "cowriter.continue_prompt_empty", anchor: null });
    editor.destroy();
    empty.destroy();
  });
});
