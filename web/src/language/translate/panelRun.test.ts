import { describe, expect, it } from "vitest";
import { createTestEditor } from "../../editor/proposedEdits/testEditor.ts";
import { getShownCowriterEdits } from "../../editor/proposedEdits/cowriterDiffPlugin.ts";
import { documentPlainText } from "../../editor/core/plainText.ts";
import { insertBelow, panelRequest, replaceWithVariant, type ApplyContext, type LastResult, type PanelLanguages } from "./panelRun.ts";
import { lookupWord } from "./GlossaryTab.tsx";
import { deleteGlossaryEntry } from "./glossary.ts";
import type { TranslateResult } from "./translateClient.ts";

const spanishWriter: PanelLanguages = { native: "es", profileTarget: "en", panelSource: "auto", panelTarget: "en" };

describe("what the panel sends", () => {
  it.each([
    ["a Spanish phrase with Auto goes es → en", "Hola mundo", spanishWriter, { source_language: "es", target_language: "en", request_type: "phrase", variants: 1, include_reverse_check: true, include_variants: false }],
    ["one word asks for 20 variants and no reverse check", "gracias", spanishWriter, { source_language: "es", target_language: "en", request_type: "word", variants: 20, include_variants: true, include_reverse_check: false }],
    ["a chosen source language is sent as chosen", "Bonjour le monde", { ...spanishWriter, panelSource: "fr" }, { source_language: "fr", target_language: "en" }],
    ["no native language and Auto: the server detects", "Hallo Welt", { native: "", profileTarget: "", panelSource: "auto", panelTarget: "en" }, { target_language: "en" }],
  ] as const)("%s", (_name, text, languages, expected) => {
    const { request } = panelRequest(text, languages, { documentId: "d1", context: "" });
    expect(request).toMatchObject({ text, document_id: "d1", ...expected });
    if (!("source_language" in expected)) expect(request.source_language).toBeUndefined();
  });
});

describe("applying a variant", () => {
  const answer: TranslateResult = { detected_language: "es", request_type: "phrase", variants: [{ text: "Hello world", synonyms: [], register: "neutral" }] };
  function setup() {
    const editor = createTestEditor("<p>Intro line. Hola mundo</p>");
    const from = 13;
    const to = from + "Hola mundo".length;
    const last: LastResult = { owner: "u1", documentId: "d1", editor, from, to, sourceText: "Hola mundo", editorText: documentPlainText(editor.state.doc), answer };
    const context: ApplyContext = { owner: "u1", documentId: "d1", editor, onDocument: true, shownAnswer: answer };
    return { editor, last, context };
  }

  it("proposes the variant in place of its source as a translator edit", () => {
    const { editor, last, context } = setup();
    expect(editor.state.doc.textBetween(last.from, last.to)).toBe("Hola mundo");
    expect(replaceWithVariant(last, context, "Hello world")).toBe("proposed");
    const shown = getShownCowriterEdits(editor.state);
    expect(shown.map((e) => [e.edit.text, e.status, editor.state.doc.textBetween(e.position.from, e.position.to)])).toEqual([["Hello world", "pending", "Hola mundo"]]);
    expect(shown[0]!.batchId).toMatch(/^translate_/);
  });

  it.each([
    ["the source was edited", (s: ReturnType<typeof setup>) => s.editor.commands.insertContentAt(s.last.to - 1, "x"), {}],
    ["another writer signed in", () => {}, { owner: "u2" }],
    ["another document shows", () => {}, { documentId: "d2" }],
    ["the panel shows another answer", () => {}, { shownAnswer: { ...answer } }],
    ["not on a document", () => {}, { onDocument: false }],
  ] as const)("does nothing when %s", (_name, change, override) => {
    const s = setup();
    change(s as never);
    const before = s.editor.getHTML();
    expect(replaceWithVariant(s.last, { ...s.context, ...override }, "Hello world")).toBe("refused");
    expect(insertBelow(s.last, { ...s.context, ...override }, "Hello world")).toBe("refused");
    expect(getShownCowriterEdits(s.editor.state)).toEqual([]);
    expect(s.editor.getHTML()).toBe(before);
  });

  it("inserts the translation under its source, tagged as the translator's", () => {
    const { editor, last, context } = setup();
    let tagged = false;
    editor.on("transaction", ({ transaction }) => (tagged ||= transaction.getMeta("authorshipSource:translator") === true));
    expect(insertBelow(last, context, "Hello world")).toBe("inserted");
    expect(editor.getHTML()).toBe("<p>Intro line. Hola mundo<br>Hello world</p>");
    expect(tagged).toBe(true);
  });
});

describe("glossary", () => {
  const entries = [{ id: "1", sourceText: "Casa", sourceLang: "es", preferredTranslation: "home", targetLang: "en" }];
  it.each([
    ["perro", "perro"],
    [" perro ", "perro"],
    ["el perro", null],
    ["casa", null],
    ["", null],
  ] as const)("looks up %j: %s", (query, expected) => {
    expect(lookupWord(query, entries)).toBe(expected);
  });

  it("refuses ids that no path can address rather than deleting elsewhere", async () => {
    for (const id of ["", ".", ".."]) await expect(deleteGlossaryEntry(id)).rejects.toThrow(/cannot be deleted/);
  });
});
