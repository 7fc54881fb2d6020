// @vitest-environment jsdom
// Proposed-edit batches on a 50,000-word document in a real editor view:
// - the Markdown projection (budget 15 ms),
// - anchoring and showing a batch of 200 edits (budget 150 ms),
// - accepting all of them in one transaction (budget 250 ms).
// Each cycle adds a fresh batch, accepts it and puts the original document back; the
// phases are timed separately and summarised after the run with their budgets.
import { afterAll, bench, describe } from "vitest";
import { Editor } from "@tiptap/core";
import type { EditorState } from "@tiptap/pm/state";
import { createEditorExtensions } from "../src/editor/schema/index.ts";
import { kestroCowriterDiff } from "../src/editor/batches/cowriterDiff.ts";
import { anchorBatch, getShownCowriterEdits } from "../src/editor/batches/cowriterDiffPlugin.ts";
import { markdownSegments } from "../src/editor/batches/markdownProjection.ts";
import type { CowriterEdit, EditBatch } from "../src/editor/batches/types.ts";

const WORDS = (
  "the study shows that language learners often rely on familiar structures while writing " +
  "academic texts and careful feedback helps them notice patterns which improves accuracy over time " +
  "results suggest teachers should combine explicit instruction with extensive reading practice"
).split(" ");

function seeded(seed: number): () => number {
  let state = seed;
  return () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
}

/** About 50,000 words: headings, paragraphs with bold, italic and links, and some lists. */
function buildDocumentHtml(): { html: string; words: number } {
  const random = seeded(42);
  const word = () => WORDS[Math.floor(random() * WORDS.length)]!;
  const parts: string[] = [];
  let words = 0;
  for (let i = 0; words < 50_000; i++) {
    if (i % 20 === 0) {
      parts.push(`<h2>Section ${i / 20 + 1} on ${word()} ${word()}</h2>`);
      words += 4;
    }
    if (i % 15 === 7) {
      const items = [0, 1, 2].map((k) => `<li><p>Point ${i}.${k} about ${word()} and ${word()}</p></li>`);
      parts.push(`<ul>${items.join("")}</ul>`);
      words += 15;
      continue;
    }
    const sentence: string[] = [`Paragraph ${i} notes`];
    for (let w = 0; w < 24; w++) {
      const next = word();
      sentence.push(w === 5 ? `<strong>${next}</strong>` : w === 11 ? `<em>${next}</em>` : w === 17 ? `<a href="https://example.org/${i}">${next}</a>` : next);
    }
    parts.push(`<p>${sentence.join(" ")}.</p>`);
    words += 26;
  }
  return { html: parts.join(""), words };
}

/** 200 edits spread over the document: word replacements, inserts, deletes, some with drifted offsets. */
function buildBatch(editor: Editor, batchId: string): EditBatch {
  const text = markdownSegments(editor.state.doc).text;
  const edits: CowriterEdit[] = [];
  for (let n = 0; n < 200; n++) {
    const label = `Paragraph ${n * 9 + 3} notes`;
    const at = text.indexOf(label);
    if (at === -1) throw new Error(`missing ${label}`);
    const wordStart = at + label.length + 1;
    const wordEnd = text.indexOf(" ", wordStart);
    const id = `e${n}`;
    if (n % 10 === 0) {
      edits.push({ id, kind: "insert", at: at + label.length, anchorHint: label, text: " clearly" });
    } else if (n % 10 === 1) {
      edits.push({ id, kind: "delete", from: at + label.length, to: wordEnd, anchorHint: " " + text.slice(wordStart, wordEnd) });
    } else if (n % 10 === 2) {
      // Offsets that drifted: found again through the hint.
      edits.push({ id, kind: "replace", from: at + 3, to: at + 3 + label.length, anchorHint: label, text: `Section ${n} notes` });
    } else if (n % 10 === 3) {
      edits.push({ id, kind: "replace", from: wordStart, to: wordEnd, anchorHint: text.slice(wordStart, wordEnd), text: "**notably**" });
    } else {
      edits.push({ id, kind: "replace", from: at, to: at + label.length, anchorHint: label, text: `Passage ${n * 9 + 3} observes` });
    }
  }
  return { batchId, documentRevision: 0, source: "grammar", summary: "bench", edits };
}

const { html, words } = buildDocumentHtml();
const host = document.createElement("div");
document.body.appendChild(host);
const editor = new Editor({ element: host, extensions: createEditorExtensions({ extra: [kestroCowriterDiff] }), content: html });
const original: EditorState = editor.state;

const phases = { projection: [] as number[], anchorAndShow: [] as number[], anchorOnly: [] as number[], acceptAll: [] as number[] };
let cycle = 0;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}
function p95(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))] ?? NaN;
}

describe(`edit batches on ${words} words`, () => {
  bench(
    "Markdown projection",
    () => {
      const start = performance.now();
      // indexOf makes the engine flatten the text, which every later search needs.
      markdownSegments(editor.state.doc).text.indexOf("\u0000");
      phases.projection.push(performance.now() - start);
    },
    { iterations: 40, warmupIterations: 5 },
  );

  bench(
    "200-edit batch: anchor and show, then accept all",
    () => {
      const batch = buildBatch(editor, `bench_${cycle++}`);
      const anchorStart = performance.now();
      anchorBatch(editor.state.doc, batch);
      phases.anchorOnly.push(performance.now() - anchorStart);
      const start = performance.now();
      editor.commands.addCowriterEditBatch(batch);
      const shown = performance.now();
      const pending = getShownCowriterEdits(editor.state).filter((edit) => edit.status === "pending").length;
      if (pending !== 200 || host.querySelectorAll(".cw-added").length < 150) throw new Error(`only ${pending} edits pending`);
      const beforeAccept = performance.now();
      editor.commands.acceptAllCowriterEdits();
      const accepted = performance.now();
      phases.anchorAndShow.push(shown - start);
      phases.acceptAll.push(accepted - beforeAccept);
      editor.view.updateState(original);
    },
    { iterations: 15, warmupIterations: 2 },
  );
});

afterAll(() => {
  const row = (name: string, values: number[], budget: number) =>
    `${name.padEnd(28)} median ${median(values).toFixed(1).padStart(6)} ms   p95 ${p95(values).toFixed(1).padStart(6)} ms   budget ${budget} ms`;
  console.log(
    [
      `edit batches, ${words}-word document (jsdom)`,
      row("Markdown projection", phases.projection, 15),
      row("anchor and show 200 edits", phases.anchorAndShow, 150),
      row("  of which anchoring", phases.anchorOnly, 150),
      row("accept all 200 edits", phases.acceptAll, 250),
    ].join("\n"),
  );
});
