// A generated 50,000-word document and a 200-edit batch on it for the benchmark page.
import type { Editor } from "@tiptap/core";
import { markdownSegments } from "../../src/editor/proposedEdits/markdownProjection.ts";
import type { CowriterEdit, EditBatch } from "../../src/editor/proposedEdits/types.ts";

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
export function buildDocumentHtml(): { html: string; words: number } {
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
export function buildBatch(editor: Editor, batchId: string): EditBatch {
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

