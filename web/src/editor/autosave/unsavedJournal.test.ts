import "fake-indexeddb/auto";
import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../../core/api/apiError.ts";
import type { DocumentRecord } from "../../core/documents/documentTypes.ts";
import { createUnsavedJournal, type JournalEntry } from "./unsavedJournal.ts";
import { planRecovery, recoverAllDocuments, type RecoveryDeps } from "./journalRecovery.ts";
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

describe("text kept for a document deleted on another device", () => {
  const depsFor = (journal: ReturnType<typeof createUnsavedJournal>, failure: ApiError) => {
    const createCopy = vi.fn(async (body: { title: string; content: string }) => ({ id: "new", title: body.title, content: body.content }) as unknown as DocumentRecord);
    const toast = vi.fn();
    const deps: RecoveryDeps = {
      journal,
      get: () => Promise.reject(failure),
      patch: () => Promise.reject(new Error("not expected")),
      saveConflictCopy: () => Promise.reject(new Error("not expected")),
      toast,
      text: (key, params) => `${key}${params ? JSON.stringify(params) : ""}`,
      createCopy,
    };
    return { deps, createCopy, toast };
  };

  it("becomes a new document, once per text even when two tabs save it back, and an empty draft is just removed", async () => {
    const kept = [entry({ title: "Chapter 2", html: "<p>three new paragraphs</p>" }), entry({ slot: "conflict:4", html: "<p></p>" })];
    const keys: string[] = [];
    for (const tab of ["first", "second"]) {
      const journal = createUnsavedJournal(`journal-${tab}-${Math.random()}`);
      for (const e of kept) await journal.put(e);
      const { deps, createCopy, toast } = depsFor(journal, new ApiError("Not found", 404));
      await recoverAllDocuments("u1", deps);
      expect(createCopy).toHaveBeenCalledTimes(1);
      const [body, key] = createCopy.mock.calls[0] as unknown as [{ title: string; content: string }, string];
      expect(body).toEqual({ title: 'editor.journal.recovered_copy_title{"title":"Chapter 2"}', content: "<p>three new paragraphs</p>" });
      keys.push(key);
      expect(toast).toHaveBeenCalledWith(expect.objectContaining({ type: "warning" }));
      expect(await journal.list("u1")).toEqual([]);
    }
    expect(keys[0]).toBe(keys[1]);
  });

  it("stays on the device while the server cannot be reached", async () => {
    const journal = createUnsavedJournal(`journal-${Math.random()}`);
    await journal.put(entry());
    const { deps, createCopy } = depsFor(journal, new ApiError("Network Error", 0));
    await recoverAllDocuments("u1", deps);
    expect(createCopy).not.toHaveBeenCalled();
    expect(await journal.list("u1")).toHaveLength(1);
  });
});
