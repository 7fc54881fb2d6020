import { afterEach, describe, expect, it, vi } from "vitest";
import { getSchema } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { history, redo, undo } from "@tiptap/pm/history";
import { EditorState, TextSelection, type Transaction } from "@tiptap/pm/state";
import { EditorView } from "@tiptap/pm/view";
import { createEditorExtensions } from "../../editor/schema/index.ts";
import { authorshipMeta, AUTHORSHIP_SUPPRESS } from "../../editor/core/transactionMeta.ts";
import { acceptSuggestion, type CiteCall } from "./accept.ts";
import type { CiteSpan } from "./autocompleteApi.ts";
import { caretContext } from "./caretContext.ts";
import { ghostKey, ghostPlugin, showGhost, type GhostState } from "./ghostPlugin.ts";
import { pendingFixup } from "./pendingCitations.ts";

const schema = getSchema(createEditorExtensions());
const paragraph = (text: string) => schema.node("paragraph", null, text ? [schema.text(text)] : []);

let views: EditorView[] = [];
afterEach(() => {
  for (const view of views) view.destroy();
  views = [];
});

interface Setup {
  view: EditorView;
  dispatched: Transaction[];
  dismissed: () => number;
}

/** An editor holding `blocks`, the caret at the end of block `caretBlock` (default the first). */
function setup(blocks: PMNode[], options: { cite?: CiteCall | null; onCiteFailed?: () => void; caretBlock?: number } = {}): Setup {
  const doc = schema.node("doc", null, blocks);
  let dismissals = 0;
  const dispatched: Transaction[] = [];
  const plugin = ghostPlugin({
    accept: (view, ghost, text, cites) =>
      acceptSuggestion(view, ghost, text, cites, { documentId: "doc-1", cite: options.cite ?? null, onCiteFailed: options.onCiteFailed ?? (() => {}) }),
    dismiss: () => void (dismissals += 1),
  });
  let state = EditorState.create({ schema, doc, plugins: [history(), plugin] });
  let end = 0;
  state.doc.forEach((node, offset, index) => {
    if (index === (options.caretBlock ?? 0)) end = offset + node.nodeSize - 1;
  });
  state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, end)));
  const place = document.createElement("div");
  document.body.append(place);
  const view: EditorView = new EditorView(place, {
    state,
    dispatchTransaction(tr) {
      dispatched.push(tr);
      view.updateState(view.state.apply(tr));
    },
  });
  views.push(view);
  return { view, dispatched, dismissed: () => dismissals };
}

const press = (view: EditorView, key: string, extra: KeyboardEventInit = {}) =>
  view.someProp("handleKeyDown", (handler) => handler(view, new KeyboardEvent("keydown", { key, ...extra }))) ?? false;

const ghostOf = (view: EditorView) => ghostKey.getState(view.state)!;
const caret = (view: EditorView) => view.state.selection.from;
const show = (view: EditorView, ghost: Partial<Omit<GhostState, "from">> & { text: string; from?: number }) =>
  showGhost(view, { requestId: 1, cites: [], replaceFrom: null, from: caret(view), ...ghost });
const text = (view: EditorView) => view.state.doc.textContent;

describe("the context a request carries", () => {
  const stateAt = (blocks: PMNode[], caretAt?: number) => {
    const doc = schema.node("doc", null, blocks);
    const state = EditorState.create({ schema, doc });
    const end = caretAt ?? blocks[0]!.nodeSize - 1;
    return state.apply(state.tr.setSelection(TextSelection.create(state.doc, end)));
  };

  it.each([
    ["a space after a word", "In this paper, we examine the ", true],
    ["punctuation", "In this paper, we examine this.", true],
    ["the middle of a word", "In this paper, we examine th", false],
    ["23 characters", "Twenty-three characters", false],
    ["right-to-left text nearby", "The word שלום appears in the notes ", false],
  ])("after %s: asked automatically %s", (_name, before, asked) => {
    expect(caretContext(stateAt([paragraph(before)]), false) !== null).toBe(asked);
  });

  it("asks on request in the middle of a word, but not before more text on the same line", () => {
    expect(caretContext(stateAt([paragraph("In this paper, we examine th")]), true)).not.toBeNull();
    expect(caretContext(stateAt([paragraph("In this paper, we examine the effect")], 20), false)).toBeNull();
  });

  it("keeps the text after the caret up to its last sentence end within 600 characters", () => {
    const long = `${"A later sentence ends here. ".repeat(30)}And this one runs on`;
    const state = stateAt([paragraph("In this paper, we examine the "), paragraph(long)]);
    const context = caretContext(state, false)!;
    expect(context.suffix.endsWith("ends here.")).toBe(true);
    expect(context.suffix.length).toBeLessThanOrEqual(600);
    const short = caretContext(stateAt([paragraph("In this paper, we examine the "), paragraph("Short end")]), false)!;
    expect(short.suffix).toBe("\nShort end");
  });

  it("does not ask inside a code block", () => {
    const code = schema.node("codeBlock", null, [schema.text("const answer = computeTheAnswer(); ")]);
    expect(caretContext(stateAt([code]), false)).toBeNull();
  });
});

describe("the ghost", () => {
  it("shows server text as text, never as markup", () => {
    const { view } = setup([paragraph("In this paper, we ")]);
    show(view, { text: `examine <img src=x onerror="alert(1)"> how` });
    const ghost = view.dom.querySelector("[data-kestro-ghost]")!;
    expect(ghost.textContent).toBe(`examine <img src=x onerror="alert(1)"> how`);
    expect(ghost.querySelector("img")).toBeNull();
    expect(ghost.getAttribute("aria-hidden")).toBe("true");
  });

  it("Tab takes it as autocomplete writing; undo takes it back", () => {
    const { view, dispatched } = setup([paragraph("In this paper, we ")]);
    show(view, { text: "examine how remote work changes teams." });
    expect(press(view, "Tab")).toBe(true);
    expect(text(view)).toBe("In this paper, we examine how remote work changes teams.");
    expect(caret(view)).toBe(view.state.doc.firstChild!.nodeSize - 1);
    expect(dispatched.some((tr) => tr.getMeta(authorshipMeta("autocomplete")))).toBe(true);
    expect(ghostOf(view).from).toBeNull();
    undo(view.state, view.dispatch);
    expect(text(view)).toBe("In this paper, we ");
  });

  it("Escape dismisses it and Shift+Tab leaves it to the editor", () => {
    const { view, dismissed } = setup([paragraph("In this paper, we ")]);
    show(view, { text: "examine how." });
    expect(press(view, "Tab", { shiftKey: true })).toBe(false);
    expect(press(view, "Escape")).toBe(true);
    expect(dismissed()).toBe(1);
    expect(ghostOf(view).from).toBeNull();
    expect(text(view)).toBe("In this paper, we ");
  });

  it("goes when the caret moves or the text changes", () => {
    const { view } = setup([paragraph("In this paper, we ")]);
    show(view, { text: "examine how." });
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 3)));
    expect(ghostOf(view).from).toBeNull();
    const second = setup([paragraph("In this paper, we ")]).view;
    show(second, { text: "examine how." });
    second.dispatch(second.state.tr.insertText("x"));
    expect(ghostOf(second).from).toBeNull();
  });

  it("is not shown for a caret that is no longer where it was asked", () => {
    const { view } = setup([paragraph("In this paper, we ")]);
    showGhost(view, { text: "examine how.", from: 3, requestId: 1, cites: [], replaceFrom: null });
    expect(ghostOf(view).from).toBeNull();
  });

  it("Alt+Right takes the next word and keeps the rest, cites moved along", () => {
    const { view } = setup([paragraph("In this paper, we ")]);
    const cite: CiteSpan = { start: 21, end: 35, sourceId: "s1", label: "(Okafor, 2021)", title: "Remote Work", page: 3 };
    show(view, { text: "examine how teams do (Okafor, 2021).", cites: [cite] });
    expect(press(view, "ArrowRight", { altKey: true })).toBe(true);
    expect(text(view)).toBe("In this paper, we examine ");
    expect(ghostOf(view)).toMatchObject({ text: "how teams do (Okafor, 2021).", from: caret(view) });
    expect(ghostOf(view).cites[0]).toMatchObject({ start: 13, end: 27 });
    expect(view.dom.querySelector(".kestro-ghost-cite")?.getAttribute("title")).toBe("Remote Work, p. 3");
  });

  it("replaces the native run on Tab; Alt+Right on a replacing ghost passes the key on", () => {
    const { view } = setup([paragraph("the results were muy buenos")]);
    const from = caret(view);
    show(view, { text: "very good", replaceFrom: from - "muy buenos".length });
    expect(view.dom.querySelector(".kestro-ghost-replaced")?.textContent).toBe("muy buenos");
    expect(press(view, "ArrowRight", { altKey: true })).toBe(false);
    expect(press(view, "Tab")).toBe(true);
    expect(text(view)).toBe("the results were very good");
  });
});

describe("cites in an accepted suggestion", () => {
  const cited = (view: EditorView) => {
    const found: Array<Record<string, unknown>> = [];
    view.state.doc.descendants((node) => {
      if (node.type.name === "citation") found.push(node.attrs);
    });
    return found;
  };
  const cite: CiteSpan = { start: 21, end: 35, sourceId: "lib-remote-work", label: "(Okafor, 2021)", title: "Remote Work" };
  const suggestion = "examine how teams do (Okafor, 2021).";

  it("become resolved citations once the library answers", async () => {
    const call = vi.fn<CiteCall>(async () => ({ id: "cit-9", citationFormat: "APA7", inTextCitation: "(Okafor, 2021, p. 3)" }));
    const { view } = setup([paragraph("In this paper, we ")], { cite: call });
    show(view, { text: suggestion, cites: [cite] });
    press(view, "Tab");
    expect(String(cited(view)[0]!.citationId)).toMatch(/^ac-pending-[0-9a-z]+-\d+$/);
    await vi.waitFor(() => expect(cited(view)[0]).toMatchObject({ citationId: "cit-9", rendered: "(Okafor, 2021, p. 3)" }));
    expect(call).toHaveBeenCalledWith("lib-remote-work", { documentId: "doc-1" });
  });

  it("that fail go with the space before them and one notice; undo and redo bring back no placeholder", async () => {
    const failed = vi.fn();
    const { view, dispatched } = setup([paragraph("In this paper, we ")], { cite: async () => Promise.reject(new Error("503")), onCiteFailed: failed });
    show(view, { text: suggestion, cites: [cite] });
    press(view, "Tab");
    await vi.waitFor(() => expect(cited(view)).toEqual([]));
    expect(text(view)).toBe("In this paper, we examine how teams do.");
    expect(failed).toHaveBeenCalledTimes(1);
    const fixup = dispatched.at(-1)!;
    expect(fixup.getMeta("addToHistory")).toBe(false);
    expect(fixup.getMeta(AUTHORSHIP_SUPPRESS)).toBe(true);
    undo(view.state, view.dispatch);
    redo(view.state, view.dispatch);
    expect(cited(view)).toEqual([]);
    expect(view.state.doc.textContent).not.toContain("ac-pending-");
  });

  it("a placeholder this page never made (saved by a closed page) is removed from a loaded document", () => {
    const stale = schema.node("citation", { citationId: "ac-pending-lost-1", rendered: "(Lost, 2020)" });
    const state = EditorState.create({ schema, doc: schema.node("doc", null, [schema.node("paragraph", null, [schema.text("As shown "), stale, schema.text(".")])]) });
    const fixup = pendingFixup(state, null)!;
    expect(fixup.doc.textContent).toBe("As shown .");
    expect(fixup.getMeta(AUTHORSHIP_SUPPRESS)).toBe(true);
  });

  it("are left as plain text when citing is unavailable", () => {
    const { view } = setup([paragraph("In this paper, we ")], { cite: null });
    show(view, { text: suggestion, cites: [cite] });
    press(view, "Tab");
    expect(cited(view)).toEqual([]);
    expect(text(view)).toBe(`In this paper, we ${suggestion}`);
  });
});
