import "fake-indexeddb/auto";
import { describe, expect, it } from "vitest";
import { createUnsavedJournal, type JournalEntry } from "./unsavedJournal.ts";
import { planRecovery } from "./journalRecovery.ts";
import { textHash } from "../textHash.ts";

const entry = (over: Partial<JournalEntry> = {}): JournalEntry => ({
  userId: "u1",
  documentId: "d1",
  slot: "draft:p1",
  html: "<p>mine</p>",
  title: null,
  baseRevision: 3,
  sentHashes: [],
  writtenAt: 1,
  ...over,
});

describe("journal in IndexedDB", () => {
  it("keeps records per account and document, and removes a record only while it holds the confirmed text", async () => {
    const journal = createUnsavedJournal(`journal-${Math.random()}`);
    expect(await journal.put(entry())).toBe(true);
    expect(await journal.put(entry({ userId: "u2", html: "<p>other account</p>" }))).toBe(true);
    expect(await journal.put(entry({ slot: "conflict:1", html: "<p>replaced</p>" }))).toBe(true);
    expect((await journal.list("u1")).map((e) => e.slot).sort()).toEqual(["conflict:1", "draft:p1"]);
    expect(await journal.list("u1", "d2")).toEqual([]);
    expect((await journal.get("u2", "d1", "draft:p1"))?.html).toBe("<p>other account</p>");

    // A confirmation of older text leaves the newer record.
    await journal.remove("u1", "d1", "draft:p1", "<p>older</p>");
    expect((await journal.get("u1", "d1", "draft:p1"))?.html).toBe("<p>mine</p>");
    await journal.remove("u1", "d1", "draft:p1", "<p>mine</p>");
    expect(await journal.get("u1", "d1", "draft:p1")).toBeNull();
    expect(journal.writable).toBe(true);
  });

  it("keeps the order of a write and a removal issued one after the other", async () => {
    const journal = createUnsavedJournal(`journal-${Math.random()}`);
    void journal.put(entry({ html: "<p>a</p>" }));
    void journal.remove("u1", "d1", "draft:p1", "<p>a</p>");
    await journal.put(entry({ html: "<p>ab</p>" }));
    expect((await journal.get("u1", "d1", "draft:p1"))?.html).toBe("<p>ab</p>");
  });
});

describe("saving back a kept draft", () => {
  it.each([
    ["the server holds the same text", entry(), { content: "<p>mine</p>", revision: 9 }, "drop"],
    ["the revision it was written against is still the server's", entry(), { content: "<p>old</p>", revision: 3 }, "save"],
    ["the server holds a text this device sent without hearing back", entry({ sentHashes: [textHash("<p>sent</p>")] }), { content: "<p>sent</p>", revision: 4 }, "save"],
    ["the document changed elsewhere since", entry(), { content: "<p>theirs</p>", revision: 4 }, "conflictCopy"],
    ["the revision was never known", entry({ baseRevision: null }), { content: "<p>old</p>", revision: 3 }, "conflictCopy"],
    ["a replaced text never becomes the document", entry({ slot: "conflict:5" }), { content: "<p>old</p>", revision: 3 }, "conflictCopy"],
  ] as const)("%s: %s", (_name, kept, server, plan) => {
    expect(planRecovery(kept, server)).toBe(plan);
  });
});
