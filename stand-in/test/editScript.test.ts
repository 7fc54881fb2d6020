import { describe, expect, it } from "vitest";
import { editScript } from "../src/areas/assistant.ts";

type EditEvent = { type: string; edit: { from: number; to: number; text: string; anchorHint: string } };

describe("the /edit answer", () => {
  it("rewrites up to three sentences of the snapshot, with offsets into it", () => {
    const snapshot = "# A heading line.\n\nFirst sentence here. Second one is fine! Tiny. Third one, asked? Fourth sentence stays.\n\n";
    const events = editScript("/edit", "doc-1", snapshot).steps.flatMap((s) => ("event" in s ? [s.event] : []));
    const edits = events.filter((e) => e.type === "edit").map((e) => (e as unknown as EditEvent).edit);
    expect(edits.map((e) => snapshot.slice(e.from, e.to))).toEqual(["First sentence here.", "Second one is fine!", "Third one, asked?"]);
    expect(edits[0]!.text).toBe("In short, first sentence here.");
    expect(events.find((e) => e.type === "edit_batch_done")).toMatchObject({ documentId: "doc-1", summary: "Rewrote 3 sentences" });
  });

  it("sends no batch when there is nothing to rewrite", () => {
    const events = editScript("/edit", null, "").steps.flatMap((s) => ("event" in s ? [s.event] : []));
    expect(events.some((e) => e.type === "edit_batch_done" || e.type === "edit")).toBe(false);
  });
});
