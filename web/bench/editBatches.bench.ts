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
import { buildBatch, buildDocumentHtml } from "./batches/fixtures.ts";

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
