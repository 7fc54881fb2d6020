import { afterEach, describe, expect, it } from "vitest";
import { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { createEditorExtensions } from "../schema/index.ts";
import { CitationClusters } from "./citationClusters.ts";
import type { CitationMarker } from "./materialize.ts";

const makeEditor = (html: string) =>
  new Editor({
    element: document.createElement("div"),
    extensions: createEditorExtensions({ extra: [CitationClusters] }),
    content: html,
    parseOptions: { preserveWhitespace: true },
  });

const liveEditors: Editor[] = [];
// An editor left alive would flush its DOM observer after the test environment is gone.
afterEach(() => {
  for (const editor of liveEditors.splice(0)) editor.destroy();
});
const editorOf = (html: string) => {
  const editor = makeEditor(html);
  liveEditors.push(editor);
  return editor;
};

function citations(doc: PMNode) {
  const found: Array<Record<string, unknown>> = [];
  doc.descendants((node) => {
    if (node.type.name === "citation") found.push({ ...node.attrs });
  });
  return found;
}

const lee: CitationMarker = { citationId: "c1", format: "APA7", rendered: "(Lee, 2020)", narrative: "Lee (2020)" };

describe("turning plain citation text into citations", () => {
  it("takes the page of an APA text as the locator, and leaves the Works Cited section alone", () => {
    const editor = editorOf(
      "<p>Writers revise (Lee, 2020, p. 14). Lee (2020) agrees (Lee, 2020).</p><h2>Works Cited</h2><p>(Lee, 2020)</p><h2>Appendix</h2><p>Again (Lee, 2020, pp. 3–5).</p>",
    );
    expect(editor.commands.materializeTextCitations([lee])).toBe(true);
    expect(citations(editor.state.doc).map((c) => [c.rendered, c.form, c.pageLocator])).toEqual([
      ["(Lee, 2020, p. 14)", "parenthetical", "14"],
      ["Lee (2020)", "narrative", null],
      ["(Lee, 2020)", "parenthetical", null],
      ["(Lee, 2020, pp. 3–5)", "parenthetical", "3–5"],
    ]);
    // The reference under "Works Cited" stays text.
    expect(editor.state.doc.child(2).textContent).toBe("(Lee, 2020)");
  });

  it("fails without markers or when nothing matched, and never converts code", () => {
    const editor = editorOf("<p>No citations here.</p><pre><code>(Lee, 2020)</code></pre><p><code>(Lee, 2020)</code></p>");
    expect(editor.commands.materializeTextCitations([])).toBe(false);
    expect(editor.commands.materializeTextCitations([lee])).toBe(false);
    expect(citations(editor.state.doc)).toEqual([]);
  });

  it("lets the longer text win where two citations overlap", () => {
    const editor = editorOf("<p>See (Lee, 2020; Kim, 2019).</p>");
    const both: CitationMarker = { citationId: "c2", format: "APA7", rendered: "(Lee, 2020; Kim, 2019)", narrative: null };
    editor.commands.materializeTextCitations([lee, both]);
    expect(citations(editor.state.doc).map((c) => c.citationId)).toEqual(["c2"]);
  });
});

describe("restyling the citations of a document", () => {
  const doc =
    '<p>A <span data-kestro-citation="c1" data-cite-format="APA7">(Lee, 2020, p. 14)</span> B <span data-kestro-citation="c1" data-cite-format="APA7" data-cite-form="narrative">Lee (2020)</span> C <span data-kestro-citation="c9">(Other, 2001)</span></p>';

  it("keeps the page of a node whose locator the update has no text for", () => {
    const editor = editorOf(doc);
    editor.commands.updateCitationsInDocument({ c1: { format: "IEEE", rendered: "[1]", narrative: null } });
    expect(citations(editor.state.doc).map((c) => [c.rendered, c.format, c.pageLocator, c.form])).toEqual([
      ["(Lee, 2020, p. 14)", "APA7", "14", "parenthetical"],
      ["[1]", "IEEE", null, "parenthetical"],
      ["(Other, 2001)", "APA7", null, "parenthetical"],
    ]);
  });

  it("uses the page's own text, and the narrative form only for narrative nodes", () => {
    const editor = editorOf(doc);
    editor.commands.updateCitationsInDocument({
      c1: { format: "Harvard", rendered: "(Lee, 2020)", narrative: "Lee (2020)", locators: { "14": { rendered: "(Lee, 2020, p. 14)", narrative: "Lee (2020, p. 14)" } } },
    });
    expect(citations(editor.state.doc).slice(0, 2).map((c) => [c.rendered, c.format, c.pageLocator, c.form])).toEqual([
      ["(Lee, 2020, p. 14)", "Harvard", "14", "parenthetical"],
      ["Lee (2020)", "Harvard", null, "narrative"],
    ]);
  });

  it("succeeds without change for an empty map", () => {
    const editor = editorOf(doc);
    const before = editor.state.doc;
    expect(editor.commands.updateCitationsInDocument({})).toBe(true);
    expect(editor.state.doc.eq(before)).toBe(true);
  });
});

describe("forms, removal and the one bibliography", () => {
  it("switches the form at a position only where a citation stands", () => {
    const editor = editorOf('<p>A <span data-kestro-citation="c1">(Lee, 2020)</span></p>');
    let at = -1;
    editor.state.doc.descendants((n, pos) => {
      if (n.type.name === "citation") at = pos;
    });
    expect(editor.commands.setCitationFormAt(1, "narrative", "Lee (2020)")).toBe(false);
    expect(editor.commands.setCitationFormAt(at, "narrative", "")).toBe(false);
    expect(editor.commands.setCitationFormAt(at, "narrative", "Lee (2020)")).toBe(true);
    expect(citations(editor.state.doc)[0]).toMatchObject({ form: "narrative", rendered: "Lee (2020)" });
  });

  it("removes every node of the listed citations, and succeeds when there is none", () => {
    const editor = editorOf(
      '<p><span data-kestro-citation="a">(A, 1)</span> <span data-kestro-citation="b">(B, 2)</span> <span data-kestro-citation="a">(A, 1)</span></p>',
    );
    expect(editor.commands.removeCitationsFromDocument(["a", "zzz"])).toBe(true);
    expect(citations(editor.state.doc).map((c) => c.citationId)).toEqual(["b"]);
    expect(editor.commands.removeCitationsFromDocument(["nothing"])).toBe(true);
  });

  it("keeps one bibliography, before the footnotes, and fails to update or remove a missing one", () => {
    const editor = editorOf("<p>Text</p>");
    expect(editor.commands.removeBibliography()).toBe(false);
    expect(editor.commands.updateBibliography({ references: ["x"] })).toBe(false);
    editor.commands.insertBibliography({ references: ["One"] });
    editor.commands.insertBibliography({ references: ["Two"], format: "IEEE" });
    const lists: Array<Record<string, unknown>> = [];
    editor.state.doc.forEach((n) => {
      if (n.type.name === "bibliography") lists.push({ ...n.attrs });
    });
    expect(lists).toEqual([{ format: "IEEE", references: ["Two"], heading: null }]);
    expect(editor.commands.removeBibliography()).toBe(true);
    expect(editor.getHTML()).not.toContain("kestro-bibliography");
  });

  it("refuses a citation without an id", () => {
    const editor = editorOf("<p>Text</p>");
    expect(editor.commands.insertCitation({ rendered: "(X, 1)" })).toBe(false);
    expect(editor.commands.insertCitation({ citationId: "x", rendered: "(X, 1)" })).toBe(true);
    expect(citations(editor.state.doc)).toHaveLength(1);
  });
});

describe("citation clusters", () => {
  it("groups parenthetical citations separated by spaces only, and draws brackets apart", () => {
    const editor = editorOf(
      '<p>See <span data-kestro-citation="a">(Lee, 2020)</span> <span data-kestro-citation="b">(Kim, 2019)</span>\u00a0<span data-kestro-citation="c">(Park, 2018)</span>, then <span data-kestro-citation="d">[1]</span> <span data-kestro-citation="e">[2]</span></p>',
    );
    const dom = editor.view.dom;
    expect([...dom.querySelectorAll("[data-cite-cluster]")].map((el) => el.getAttribute("data-cite-cluster"))).toEqual(["head", "mid", "tail"]);
    expect(dom.querySelectorAll(".kestro-cite-gap")).toHaveLength(2);
    expect(dom.querySelector('[data-kestro-citation="a"] .kestro-cite-open')?.textContent).toBe("(");
    expect(dom.querySelector('[data-kestro-citation="d"] .kestro-cite-open')).toBeNull();
  });

  it("follows edits: a word typed between two citations splits them, edits elsewhere keep them", () => {
    const editor = editorOf(
      '<p>First <span data-kestro-citation="a">(Lee, 2020)</span> <span data-kestro-citation="b">(Kim, 2019)</span></p><p>Second <span data-kestro-citation="c">(A, 1)</span> <span data-kestro-citation="d">(B, 2)</span></p>',
    );
    const roles = () => [...editor.view.dom.querySelectorAll("[data-cite-cluster]")].map((el) => el.getAttribute("data-kestro-citation"));
    expect(roles()).toEqual(["a", "b", "c", "d"]);
    editor.commands.insertContentAt(2, "Very ");
    expect(roles()).toEqual(["a", "b", "c", "d"]);
    let gap = -1;
    editor.state.doc.descendants((n, pos) => {
      if (n.type.name === "citation" && n.attrs.citationId === "c") gap = pos + n.nodeSize;
    });
    editor.commands.insertContentAt(gap, " and ");
    expect(roles()).toEqual(["a", "b"]);
  });
});

describe("where a picked citation goes", async () => {
  const { citationPlacement } = await import("./placement.ts");
  const doc = (html: string) => editorOf(html).state.doc;
  it.each([
    { html: "<p>Writers revise. </p>", caretAfter: "revise. ", format: "APA7", rendered: "(Lee, 2020)", lands: "Writers revise", space: true },
    { html: "<p>Writers revise!?</p>", caretAfter: "revise!?", format: "IEEE", rendered: "[1]", lands: "Writers revise", space: true },
    { html: "<p>Writers revise. </p>", caretAfter: "revise. ", format: "Chicago17Notes", rendered: "(Lee, 2020)", lands: "Writers revise. ", space: false },
    { html: "<p>Writers revise</p>", caretAfter: "revise", format: "APA7", rendered: "Lee (2020)", lands: "Writers revise", space: false },
    { html: "<p>Writers revise </p>", caretAfter: "revise ", format: "APA7", rendered: "(Lee, 2020)", lands: "Writers revise ", space: false },
    { html: "<p></p>", caretAfter: "", format: "APA7", rendered: "(Lee, 2020)", lands: "", space: false },
  ])("$format after «$caretAfter» lands after «$lands»", ({ html, caretAfter, format, rendered, lands, space }) => {
    const d = doc(html);
    const caret = 1 + (caretAfter === "" ? 0 : `Writers ${caretAfter}`.length);
    const p = citationPlacement(d, caret, format, rendered);
    expect(p).toEqual({ pos: 1 + lands.length, space });
  });
});
