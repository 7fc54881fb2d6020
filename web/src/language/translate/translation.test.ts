import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { TextSelection } from "@tiptap/pm/state";
import { createTestEditor } from "../../editor/proposedEdits/testEditor.ts";
import { plugLatinWordLists } from "./latinScore.ts";
import { wordListsFrom } from "./detectorWordLists.ts";
import * as detectorWords from "../detector/words.ts";
import {
  direction,
  directionByLexicon,
  distinguishable,
  foreignRuns,
  lastTypedWord,
  nativeSentenceAtCaret,
  nativeSentenceIn,
  sentenceAround,
  sentenceContextOf,
  sentenceTrigger,
  wordAtPos,
  wordBoundsAt,
  wordJustTyped,
} from "./translation.ts";

// The bilingual detector's word lists, as the page loads them.
beforeEach(() => plugLatinWordLists(wordListsFrom(detectorWords)));
afterEach(() => plugLatinWordLists(null));

describe("direction", () => {
  it.each([
    ["Spanish text goes to the target", "es una casa muy bonita", "es", "en", { source: "es", target: "en" }],
    ["one Spanish word", "casa", "es", "en", { source: "es", target: "en" }],
    ["one English word", "house", "es", "en", { source: "en", target: "es" }],
    ["English text goes back to the native language", "the house is very pretty", "es", "en", { source: "en", target: "es" }],
    ["Cyrillic counts by its script", "привет мир", "ru", "en", { source: "ru", target: "en" }],
    ["Latin words against a Cyrillic native", "hello world", "ru", "en", { source: "en", target: "ru" }],
    // Nothing recognised between two Latin languages: the target is assumed.
    ["nothing recognised", "zorglub xyzzy", "es", "en", { source: "en", target: "es" }],
    ["a native language without a script family", "zorglub", "ko", "en", null],
    // Two Cyrillic languages cannot be told apart: the target is assumed.
    ["same family without a lexicon", "привіт", "uk", "ru", { source: "ru", target: "uk" }],
    ["same language", "casa", "es", "es", null],
  ] as const)("%s", (_name, text, native, target, expected) => {
    expect(direction(text, native, target)).toEqual(expected);
  });

  it("tells Latin languages apart only when both have a lexicon", () => {
    expect(distinguishable("es", "en")).toBe(true);
    expect(distinguishable("es", "pt")).toBe(false);
    expect(distinguishable("ko", "en")).toBe(false);
    expect(distinguishable("ru", "en")).toBe(true);
    expect(distinguishable("", "en")).toBe(false);
  });

  it("still scores the lexicon's words when no word lists are plugged in", () => {
    plugLatinWordLists(null);
    expect(direction("hola, gracias por favor", "es", "en")).toEqual({ source: "es", target: "en" });
    expect(directionByLexicon("casa", "es", "en")).toBeNull();
  });
});

describe("words", () => {
  it.each([
    ["middle of a word", "una casa-grande hoy", 7, "casa-grande"],
    ["end of a word", "hola mundo", 4, "hola"],
    ["apostrophe and underscore", "it's my_var ok", 2, "it's"],
    ["emoji neighbours stay whole", "🙂café🙂", 4, "café"],
    ["between spaces", "a  b", 2, null],
  ] as const)("word at a position: %s", (_name, text, offset, expected) => {
    const b = wordBoundsAt(text, offset);
    expect(b ? text.slice(b.start, b.end) : null).toBe(expected);
  });

  it.each([
    ["casa ", "casa"],
    ["la casa, ", "casa"],
    ["l'école ", "l'école"],
    ["casa", null],
    ["   ", null],
  ] as const)("the word just typed in %j", (text, expected) => {
    expect(lastTypedWord(text)?.word ?? null).toBe(expected);
  });

  it("takes a just typed native word of three letters or more from the editor", () => {
    const typeAtEnd = (html: string, typed: string) => {
      const editor = createTestEditor(html);
      const end = editor.state.doc.content.size - 1;
      const tr = editor.state.tr.insertText(typed, end);
      editor.view.dispatch(tr.setSelection(TextSelection.create(tr.doc, end + typed.length)));
      return editor;
    };
    const spanish = typeAtEnd("<p>I live in a casa</p>", " ");
    expect(wordJustTyped(spanish.state, "es", "en")).toMatchObject({ word: "casa", from: 13, to: 17 });
    const english = typeAtEnd("<p>I live in a house</p>", " ");
    expect(wordJustTyped(english.state, "es", "en")).toBeNull();
    expect(wordAtPos(english.state.doc, 17)?.word).toBe("house");
  });
});

describe("native sentences", () => {
  it.each([
    ["a native sentence at the end", "The house is big. es una casa muy bonita", "es una casa muy bonita"],
    ["its own final period stays with it", "Intro. es una casa muy bonita.", "es una casa muy bonita."],
    ["a single word is not a sentence", "The house. casa", null],
    ["mostly English is not native", "the house is very pretty casa", null],
  ] as const)("%s", (_name, text, expected) => {
    expect(nativeSentenceIn(text, "es", "en")?.text ?? null).toBe(expected);
  });

  it("finds the sentence ending at the caret in the editor", () => {
    const editor = createTestEditor("<p>Intro. es una casa muy bonita</p>");
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, editor.state.doc.content.size - 1)));
    const found = nativeSentenceAtCaret(editor.state, "es", "en");
    expect(found?.text).toBe("es una casa muy bonita");
    expect(editor.state.doc.textBetween(found!.from, found!.to)).toBe("es una casa muy bonita");
  });

  it.each([
    ["es una casa.", "punctuation"],
    ["es una casa!  ", "punctuation"],
    ["es una casa", "idle"],
  ] as const)("trigger of %j is %s", (text, trigger) => {
    expect(sentenceTrigger(text)).toBe(trigger);
  });

  it("gives the sentence around a range as context", () => {
    const text = "First one. The   big casa is here! Last.";
    const start = text.indexOf("casa");
    expect(sentenceAround(text, start, start + 4)).toBe("The big casa is here!");
    const editor = createTestEditor(`<p>${text}</p>`);
    expect(sentenceContextOf(editor.state.doc, { from: start + 1, to: start + 5 })).toBe("The big casa is here!");
  });
});

describe("foreign runs", () => {
  it("marks native text nodes, trims them and leaves out the word being typed", () => {
    const editor = createTestEditor("<p>The house is big. <strong>es una casa muy bonita </strong>and more.</p><p>la casa gr</p>");
    const doc = editor.state.doc;
    const caret = doc.content.size - 1;
    const runs = foreignRuns(doc, "es", "en", caret).map((r) => doc.textBetween(r.from, r.to));
    expect(runs).toEqual(["es una casa muy bonita", "la casa"]);
    // Without the caret there, the whole last node is judged: "gr" is unknown, 2 of 3 words still native.
    expect(foreignRuns(doc, "es", "en", null).map((r) => doc.textBetween(r.from, r.to))).toEqual(["es una casa muy bonita", "la casa gr"]);
  });

  // A word alone in its node (heading, cell, italic word) is marked only when it is a listed
  // word of the native language, never on its shape: a click on a mark opens the translator.
  it.each([
    ["<h2>Intro.</h2><p>Energy is here.</p>", []],
    ["<p>We filmed a <em>video</em> for the <em>demo</em> <em>logo</em>.</p>", []],
    ["<p>The word <em>investigación</em> stays.</p>", ["investigación"]],
    ["<p>Dijo <em>hola</em> y se fue.</p>", ["hola", " y se fue."]],
  ] as const)("one-word nodes of %s", (html, expected) => {
    const doc = createTestEditor(html).state.doc;
    expect(foreignRuns(doc, "es", "en", null).map((r) => doc.textBetween(r.from, r.to))).toEqual(expected);
  });
});
