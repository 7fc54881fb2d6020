import { afterEach, describe, expect, it } from "vitest";
import { Editor } from "@tiptap/core";
import { createEditorExtensions } from "../../editor/schema/index.ts";
import { switchForm } from "./switchForm.ts";
import type { Occurrence } from "../citationsApi.ts";

const citation = { id: "c1", inTextCitation: "(Lee, 2020)", inTextNarrative: "Lee (2020)" };

const editors: Editor[] = [];
// An editor left alive would flush its DOM observer after the test environment is gone.
afterEach(() => {
  for (const editor of editors.splice(0)) editor.destroy();
});

function setup(html: string) {
  const editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions(), content: html });
  editors.push(editor);
  let pos = -1;
  editor.state.doc.descendants((n, p) => {
    if (n.type.name === "citation") pos = p;
  });
  return { editor, pos };
}

function deferred() {
  let resolve!: (o: Occurrence) => void;
  const promise = new Promise<Occurrence>((r) => (resolve = r));
  return { promise, resolve };
}

const paged = '<p>Text <span data-kestro-citation="c1" data-cite-format="APA7" data-cite-page="12">(Lee, 2020, p. 12)</span></p>';

describe("switching a citation's form", () => {
  it("without a page sets the record's narrative text directly", async () => {
    const { editor, pos } = setup('<p>Text <span data-kestro-citation="c1">(Lee, 2020)</span></p>');
    expect(await switchForm(editor, { documentId: "d", citation, pos, next: "narrative" }, () => Promise.reject(new Error("no call")))).toBe(true);
    expect(editor.getHTML()).toContain("Lee (2020)</span>");
  });

  it("at page 12 uses the answer for page 12, following the node through an edit made meanwhile", async () => {
    const { editor, pos } = setup(paged);
    const answer = deferred();
    const asked: unknown[] = [];
    const done = switchForm(editor, { documentId: "d", citation, pos, next: "narrative" }, (body) => (asked.push(body), answer.promise));
    editor.commands.insertContentAt(1, "More ");
    answer.resolve({ citationId: "c1", page: "12", format: "APA7", rendered: "(Lee, 2020, p. 12)", narrative: "Lee (2020, p. 12)" });
    expect(await done).toBe(true);
    expect(asked).toEqual([{ documentId: "d", citationId: "c1", page: "12" }]);
    expect(editor.getHTML()).toContain(">Lee (2020, p. 12)</span>");
  });

  it.each([
    ["another page", { page: "13" }],
    ["another citation", { citationId: "c2" }],
    ["another style", { format: "MLA9" }],
  ])("ignores an answer about %s", async (_name, change) => {
    const { editor, pos } = setup(paged);
    const answer: Occurrence = { citationId: "c1", page: "12", format: "APA7", rendered: "(Lee, 2020, p. 12)", narrative: "Lee (2020, p. 12)", ...change };
    expect(await switchForm(editor, { documentId: "d", citation, pos, next: "narrative" }, async () => answer)).toBe(false);
    expect(editor.getHTML()).toContain(">(Lee, 2020, p. 12)</span>");
  });

  it("drops the answer when the citation was deleted meanwhile", async () => {
    const { editor, pos } = setup(paged);
    const answer = deferred();
    const done = switchForm(editor, { documentId: "d", citation, pos, next: "narrative" }, () => answer.promise);
    editor.commands.removeCitationsFromDocument(["c1"]);
    answer.resolve({ citationId: "c1", page: "12", format: "APA7", rendered: "x", narrative: "Lee (2020, p. 12)" });
    expect(await done).toBe(false);
    expect(editor.getHTML()).not.toContain("Lee (2020");
  });
});
