import { describe, expect, it } from "vitest";
import { parseStreamEvent } from "./streamEvents.ts";

describe("assistant stream events", () => {
  it.each([
    ["an unknown type", { type: "telemetry", n: 1 }],
    ["no type", { text: "hi" }],
    ["not an object", "text_delta"],
    ["a delta without text", { type: "text_delta" }],
    ["an edit of an unknown kind", { type: "edit", edit: { id: "e1", kind: "move" } }],
    ["an edit without its id", { type: "edit", edit: { kind: "insert", at: 0, text: "x" } }],
    ["a question without options", { type: "question", messageId: "m1", question: { question: "Which?" } }],
  ])("skips %s", (_name, data) => {
    expect(parseStreamEvent(data)).toBeNull();
  });

  it("keeps a batch whose optional fields are odd, each falling back alone", () => {
    expect(
      parseStreamEvent({ type: "edit_batch_done", batchId: 7, documentRevision: "3", summary: 5, documentId: "d1", searchReplaceBlocks: "x" }),
    ).toEqual({ type: "edit_batch_done", batchId: "7", documentRevision: 0, summary: undefined, documentId: "d1", searchReplaceBlocks: undefined });
  });

  it("reads an edit, an upsell with the server's extra fields, and an error without a message", () => {
    expect(parseStreamEvent({ type: "edit", edit: { id: "e1", kind: "replace", from: 1, to: 4, text: "new", offsetBasis: "pixels" } })).toEqual({
      type: "edit",
      edit: { id: "e1", kind: "replace", from: 1, to: 4, text: "new", offsetBasis: undefined, at: undefined, reason: undefined, anchorHint: undefined },
    });
    expect(parseStreamEvent({ type: "upsell", upsellId: "u1", targetPlan: "pro", cta: { href: "/billing" } })).toMatchObject({
      upsellId: "u1",
      targetPlan: "pro",
      cta: { href: "/billing" },
    });
    expect(parseStreamEvent({ type: "error", status: 409 })).toEqual({ type: "error", message: "stream failed", status: 409, code: undefined });
    expect(parseStreamEvent({ type: "context_report", report: { usedTokens: "many" } })).toEqual({ type: "context_report", report: null });
  });
});
