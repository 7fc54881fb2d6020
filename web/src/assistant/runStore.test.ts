import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Editor } from "@tiptap/core";
import type { EditBatch } from "../editor/proposedEdits/types.ts";
import { cowriterRunStore, forgetSeenBatchIds, setBatchHost, HELD_BATCH_MAX_AGE_MS } from "./runStore.ts";

function fakeEditor(text: string) {
  const commands = { addCowriterEditBatch: vi.fn((_batch: EditBatch) => true), acceptCowriterBatchEdits: vi.fn((_id: string) => true) };
  return { commands, state: { doc: { textContent: text } }, isDestroyed: false } as unknown as Editor & { commands: typeof commands };
}

const host = {
  now: 0,
  user: "user-a" as string | null,
  open: new Map<string, Editor>(),
};
const store = () => cowriterRunStore.getState();
const batch = (batchId: string, over: Partial<EditBatch> = {}): EditBatch => ({
  batchId,
  edits: [{ id: "e1", kind: "insert", at: 0, text: "Hi" }],
  ...over,
});

beforeEach(() => {
  host.now = 1_000;
  host.user = "user-a";
  host.open.clear();
  forgetSeenBatchIds();
  cowriterRunStore.setState({ heldBatches: [] });
  setBatchHost({ now: () => host.now, signedInUserId: () => host.user, targetEditor: (id) => host.open.get(id) ?? null });
});

describe("edit batch hand-over", () => {
  it("applies a batch for the open document once, accepting it when asked", () => {
    const editor = fakeEditor("Some text");
    host.open.set("doc-1", editor);
    expect(store().applyOrHoldBatch(batch("b1"), "doc-1", { autoAccept: true })).toBe("applied");
    expect(store().applyOrHoldBatch(batch("b1"), "doc-1")).toBe("dropped");
    expect(editor.commands.addCowriterEditBatch).toHaveBeenCalledTimes(1);
    expect(editor.commands.acceptCowriterBatchEdits).toHaveBeenCalledWith("b1");
    expect(store().applyOrHoldBatch(batch("b2"), null)).toBe("dropped");
    // The id was recorded even though it had no document.
    expect(store().applyOrHoldBatch(batch("b2"), "doc-1")).toBe("dropped");
  });

  it("holds a batch until its document opens, then applies it once", () => {
    expect(store().applyOrHoldBatch(batch("b1"), "doc-2")).toBe("held");
    expect(store().heldBatches).toMatchObject([{ documentId: "doc-2", ownerId: "user-a", heldAt: 1_000 }]);
    const editor = fakeEditor("Text");
    host.open.set("doc-2", editor);
    store().flushHeldBatches();
    store().flushHeldBatches();
    expect(editor.commands.addCowriterEditBatch).toHaveBeenCalledTimes(1);
    expect(store().heldBatches).toEqual([]);
  });

  it.each([
    ["600 s have passed", () => (host.now += HELD_BATCH_MAX_AGE_MS + 1)],
    ["another user signed in meanwhile", () => (host.user = "user-b")],
    ["the user signed out", () => (host.user = null)],
  ])("drops a held batch when %s", (_name, change) => {
    store().applyOrHoldBatch(batch("b1"), "doc-2");
    change();
    const editor = fakeEditor("Text");
    host.open.set("doc-2", editor);
    store().flushHeldBatches();
    expect(editor.commands.addCowriterEditBatch).not.toHaveBeenCalled();
    expect(store().heldBatches).toEqual([]);
  });

  it("keeps a replace for an empty document held until its text is loaded; an insertion goes in", () => {
    const replace = batch("b1", { edits: [{ id: "e1", kind: "replace", from: 0, to: 4, text: "That" }] });
    const block = batch("b2", { edits: [], searchReplaceBlocks: [{ id: "s", searchContent: "This", replaceContent: "That" }] });
    store().applyOrHoldBatch(replace, "doc-3");
    store().applyOrHoldBatch(block, "doc-3");
    store().applyOrHoldBatch(batch("b3"), "doc-3");
    const empty = fakeEditor("  ");
    host.open.set("doc-3", empty);
    store().flushHeldBatches();
    expect(empty.commands.addCowriterEditBatch.mock.calls.map(([b]) => (b as EditBatch).batchId)).toEqual(["b3"]);
    expect(store().heldBatches.map((h) => h.batch.batchId)).toEqual(["b1", "b2"]);
    const loaded = fakeEditor("This text");
    host.open.set("doc-3", loaded);
    store().flushHeldBatches();
    expect(loaded.commands.addCowriterEditBatch.mock.calls.map(([b]) => (b as EditBatch).batchId)).toEqual(["b1", "b2"]);
  });

  it("drops a plan batch of a user who is no longer signed in, and stamps held ones with that owner", () => {
    host.user = "user-b";
    expect(store().applyOrHoldBatch(batch("b1"), "doc-1", { ownerId: "user-a", autoAccept: true })).toBe("dropped");
    host.user = "user-a";
    expect(store().applyOrHoldBatch(batch("b2"), "doc-1", { ownerId: "user-a", autoAccept: true })).toBe("held");
    const editor = fakeEditor("Text");
    host.open.set("doc-1", editor);
    store().flushHeldBatches();
    expect(editor.commands.acceptCowriterBatchEdits).toHaveBeenCalledWith("b2");
  });
});

describe("run identity", () => {
  it("ignores settles of a replaced run and aborts it", () => {
    const first = new AbortController();
    store().startRun(first, "doc-1");
    store().appendStreamingText("old");
    const second = new AbortController();
    store().startRun(second, "doc-1");
    expect(first.signal.aborted).toBe(true);
    expect(store().streamingText).toBe("");
    store().settleRun(first, { error: "late" });
    expect(store()).toMatchObject({ isStreaming: true, error: null });
    store().settleRun(second);
    expect(store().isStreaming).toBe(false);
  });

  it("keeps the session pin per document and clears it on request", () => {
    store().setSessionId("s1", "doc-1");
    expect(store().pinnedSessionId("doc-1")).toBe("s1");
    expect(store().pinnedSessionId("doc-2")).toBeNull();
    store().setStreamError("Session is no longer available — start a new one.", { clearSession: true });
    expect(store().pinnedSessionId("doc-1")).toBeNull();
  });
});
