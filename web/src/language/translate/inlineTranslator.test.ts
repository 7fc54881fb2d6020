import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TextSelection } from "@tiptap/pm/state";
import type { Editor } from "@tiptap/core";
import { createTestEditor } from "../../editor/proposedEdits/testEditor.ts";
import { inlineView, InlineTranslator, SENTENCE_DIM_MS, SENTENCE_IDLE_MS, type InlineSettings } from "./inlineTranslator.ts";
import type { TranslateRequest, TranslateResult } from "./translateClient.ts";

// Russian is told apart by its script, so no word lists are needed here.
const settings: InlineSettings = { native: "ru", target: "en", tooltips: true, typing: true, sentences: true, shiftHover: true, doubleClick: true, autoReplace: false, layerOn: true };

interface Pending {
  request: TranslateRequest;
  resolve(result: TranslateResult): void;
  reject(error: unknown): void;
}

let editor: Editor;
let pending: Pending[];
let translator: InlineTranslator;
let current: InlineSettings;

const answer = (...texts: string[]): TranslateResult => ({ detected_language: "ru", variants: texts.map((text) => ({ text, synonyms: [], register: "neutral" })) });

function type(text: string) {
  const end = editor.state.doc.content.size - 1;
  const tr = editor.state.tr.insertText(text, end);
  editor.view.dispatch(tr.setSelection(TextSelection.create(tr.doc, end + text.length)));
}

beforeEach(() => {
  vi.useFakeTimers();
  editor = createTestEditor("<p>I live in a</p>");
  // jsdom has no layout: every position sits at the top left.
  editor.view.coordsAtPos = () => ({ left: 10, right: 20, top: 10, bottom: 20 });
  pending = [];
  current = { ...settings };
  translator = new InlineTranslator(editor, {
    translate: (request) => new Promise((resolve, reject) => pending.push({ request, resolve, reject })),
    settings: () => current,
    grammarActive: () => false,
    openInPanel: () => {},
  });
});
afterEach(() => {
  translator.dispose();
  editor.destroy();
  vi.useRealTimers();
});

describe("typed words", () => {
  it("shows only the newest word's candidates when answers come back out of order", async () => {
    type(" дом ");
    type("кот ");
    expect(pending.map((p) => p.request.text)).toEqual(["дом", "кот"]);
    pending[1]!.resolve(answer("cat"));
    pending[0]!.resolve(answer("house"));
    await vi.runAllTimersAsync();
    expect(inlineView.getState().word).toMatchObject({ text: "кот", result: { variants: [{ text: "cat" }] } });
  });

  it("closes the card when the writer types on, and marks a failure for the newest word", async () => {
    type(" дом ");
    type("x");
    expect(inlineView.getState().word).toBeNull();
    pending[0]!.resolve(answer("house"));
    await vi.runAllTimersAsync();
    expect(inlineView.getState().word).toBeNull();
    type(" кот ");
    pending[1]!.reject(new Error("offline"));
    await vi.runAllTimersAsync();
    expect(inlineView.getState().word).toMatchObject({ text: "кот", error: true });
  });

  it("replaces the word at once with the replace behaviour auto, tagged as the translator's", async () => {
    current = { ...settings, autoReplace: true };
    const metas: unknown[] = [];
    editor.on("transaction", ({ transaction }) => metas.push(transaction.getMeta("authorshipSource:translator")));
    type(" дом ");
    pending[0]!.resolve(answer("house", "home"));
    await vi.runAllTimersAsync();
    expect(editor.getText()).toBe("I live in a house ");
    expect(metas).toContain(true);
  });
});

describe("native sentences", () => {
  it("waits 1,200 ms of quiet, shows the answer and dims it after 5 s", async () => {
    type(". это очень красивый дом");
    await vi.advanceTimersByTimeAsync(SENTENCE_IDLE_MS - 100);
    expect(pending.filter((p) => p.request.request_type === "sentence")).toEqual([]);
    await vi.advanceTimersByTimeAsync(200);
    const sentence = pending.find((p) => p.request.request_type === "sentence")!;
    expect(sentence.request).toMatchObject({ text: "это очень красивый дом", source_language: "ru", target_language: "en", include_reverse_check: true });
    sentence.resolve(answer("This is a very beautiful house"));
    await vi.advanceTimersByTimeAsync(0);
    expect(inlineView.getState().sentence?.status).toBe("ready");
    await vi.advanceTimersByTimeAsync(SENTENCE_DIM_MS);
    expect(inlineView.getState().sentence?.status).toBe("idle_visible");
  });

  it("drops an answer for a sentence the writer went on typing", async () => {
    type(". это очень красивый дом.");
    const first = pending.find((p) => p.request.request_type === "sentence")!;
    type(" и");
    first.resolve(answer("This is a very beautiful house."));
    await vi.advanceTimersByTimeAsync(0);
    expect(inlineView.getState().sentence).toBeNull();
  });

  it("a sentence of 351 words is never sent", async () => {
    type(`. ${Array(351).fill("дом").join(" ")}.`);
    await vi.advanceTimersByTimeAsync(SENTENCE_IDLE_MS * 2);
    expect(pending.filter((p) => p.request.request_type === "sentence")).toEqual([]);
  });
});
