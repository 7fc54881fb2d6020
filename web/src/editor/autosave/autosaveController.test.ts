import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Editor } from "@tiptap/core";
import { QueryClient } from "@tanstack/react-query";
import { createEditorExtensions, PARSE_OPTIONS } from "../schema/index.ts";
import { editorStore } from "../editorStore.ts";
import { DocumentEditorController } from "../core/documentEditorController.ts";
import { documentDetailKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import { AutosaveController, type AutosaveDeps, type AutosaveToast, type SaveError } from "./autosaveController.ts";
import { createMemoryJournal } from "./memoryJournal.ts";
import { flushUnsavedText } from "./unsavedTextFlush.ts";

class FakeApiError extends Error implements SaveError {
  constructor(message: string, readonly status: number, readonly body?: unknown, readonly retryAfter?: string) {
    super(message);
  }
}

/** A server with one document that answers like the real one, with scripted faults. */
class FakeServer {
  doc: DocumentRecord;
  faults: Array<(body: Record<string, unknown>) => never | void> = [];
  /** Reads that fail (the app's reachability gate refuses calls right after a transport failure). */
  readFaults: Array<() => never> = [];
  patches: Array<{ at: number; body: Record<string, unknown> }> = [];
  conflictCopies: string[] = [];
  flushes: Array<{ body: Record<string, unknown>; keepalive: boolean }> = [];
  /** Conflict copies fail while set (a server error). */
  refuseCopies = false;
  constructor(content: string, revision = 1) {
    this.doc = {
      id: "d1", title: "T", content, revision, createdAt: "2026-01-01T00:00:00Z", updatedAt: "2026-01-01T00:00:00Z",
      authorshipEnabled: false, isSample: false, brief: "", folderId: null, isFavorite: false, wordCount: 0,
    };
  }
  store(body: Record<string, unknown>) {
    if (typeof body.content === "string" && body.content !== this.doc.content) {
      this.doc = { ...this.doc, content: body.content, revision: this.doc.revision + 1, updatedAt: new Date(Date.now()).toISOString() };
    }
    if (typeof body.title === "string") this.doc = { ...this.doc, title: body.title };
  }
  async patch(body: Record<string, unknown>): Promise<DocumentRecord> {
    this.patches.push({ at: Date.now(), body });
    const fault = this.faults.shift();
    if (fault) fault(body);
    if (body.expectedRevision !== undefined && body.expectedRevision !== this.doc.revision) {
      throw new FakeApiError("conflict", 409, { error: { code: "REVISION_CONFLICT" } });
    }
    this.store(body);
    return { ...this.doc };
  }
  /** Another client edits the document. */
  editElsewhere(content: string) {
    this.store({ content });
  }
}

const flushMicrotasks = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

let editor: Editor;
let controller: DocumentEditorController;
let autosave: AutosaveController;
let server: FakeServer;
let toasts: AutosaveToast[];
let queryClient: QueryClient;
let offline: boolean;
let journal: ReturnType<typeof createMemoryJournal>;
let signedInAs: string | null;
let signOutCleanups: Array<() => void>;
let deps: AutosaveDeps;
const windowListeners = new Map<string, Set<(e: Event) => void>>();
const fire = (type: string) => windowListeners.get(type)?.forEach((l) => l(new Event(type)));

async function setUp(content: string, options: { keepJournal?: boolean; revision?: number } = {}) {
  server = new FakeServer(content, options.revision);
  queryClient = new QueryClient();
  queryClient.setQueryData(documentDetailKey("d1"), { ...server.doc });
  toasts = [];
  offline = false;
  if (!options.keepJournal) journal = createMemoryJournal();
  signedInAs = "u1";
  signOutCleanups = [];
  const element = document.createElement("div");
  document.body.appendChild(element);
  editor = new Editor({ element, extensions: createEditorExtensions(), content: "<p></p>", parseOptions: PARSE_OPTIONS });
  controller = new DocumentEditorController(editor, { queryClient, mayPlaceCaret: () => false });
  deps = {
    queryClient,
    // While offline nothing reaches the server.
    patch: async (_id, body) => {
      if (offline) throw new FakeApiError("Network Error", 0);
      return server.patch(body);
    },
    get: async () => {
      if (offline) throw new FakeApiError("Network Error", 0);
      server.readFaults.shift()?.();
      return { ...server.doc };
    },
    saveConflictCopy: async (_id, html) => {
      if (offline || server.refuseCopies) throw new FakeApiError("Service unavailable", 503);
      server.conflictCopies.push(html);
    },
    flush: async (_id, body, keepalive) => {
      server.flushes.push({ body, keepalive });
      if (offline) return { kind: "failed" };
      if (body.expectedRevision !== server.doc.revision) return { kind: "refused" };
      server.store(body);
      return { kind: "stored", doc: { ...server.doc } };
    },
    journal,
    pageId: "p1",
    onSignOut: (cleanup) => {
      signOutCleanups.push(cleanup);
      return () => (signOutCleanups = signOutCleanups.filter((c) => c !== cleanup));
    },
    openGate: () => {},
    userId: () => signedInAs,
    hasAccessToken: () => signedInAs !== null,
    isApiError: (e): e is SaveError => e instanceof FakeApiError,
    toast: (t) => toasts.push(t),
    text: (key) => key,
    writeClipboard: async () => "ok",
    isOffline: () => offline,
    gateWait: () => 0,
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    addWindowListener: (type, l) => {
      if (!windowListeners.has(type)) windowListeners.set(type, new Set());
      windowListeners.get(type)!.add(l);
      return () => windowListeners.get(type)!.delete(l);
    },
    isVisible: () => true,
    now: () => Date.now(),
  };
  autosave = new AutosaveController(controller, deps);
  editorStore.getState().setDocumentContext("d1");
  editorStore.getState().setEditorInstance(editor);
  controller.load("d1", content);
  await flushMicrotasks();
  toEnd();
}

const toEnd = () => editor.commands.setTextSelection(editor.state.doc.content.size - 1);

const typeText = (text: string) => editor.commands.insertContent(text);

beforeEach(() => {
  vi.useFakeTimers();
  windowListeners.clear();
});
afterEach(() => {
  autosave.dispose();
  controller.dispose();
  editor.destroy();
  editorStore.getState().setDocumentContext(null);
  vi.useRealTimers();
});

describe("autosave cycle", () => {
  it("sends one save 2 s after the first keystroke of ten seconds of typing; text typed during the save goes in the next cycle", async () => {
    await setUp("<p>start</p>");
    const t0 = Date.now();
    for (let i = 0; i < 100; i++) {
      typeText("a");
      await vi.advanceTimersByTimeAsync(100);
    }
    const first = server.patches[0]!;
    expect(first.at - t0).toBe(2000);
    expect(first.body).toMatchObject({ source: "autosave", expectedRevision: 1 });
    // Each later cycle starts when the previous answer arrives.
    expect(server.patches.length).toBeLessThanOrEqual(5);
    await vi.advanceTimersByTimeAsync(3000);
    expect(server.doc.content).toBe(editor.getHTML());
    expect(editorStore.getState().isDirty).toBe(false);
    expect(server.patches.at(-1)!.body.expectedRevision).toBe(server.doc.revision - 1);
  });

  it("never serialises the whole document while typing and saving, and the store's content is what was sent", async () => {
    await setUp("<p>start</p>");
    // Saves and the store's content come from the HTML kept per block.
    const serialise = vi.spyOn(editor, "getHTML");
    // Typing keeps the store's content waiting, so the save itself brings it up to date.
    for (let i = 0; i < 25; i++) {
      typeText("a");
      await vi.advanceTimersByTimeAsync(80);
    }
    expect(server.patches).toHaveLength(1);
    expect(serialise).not.toHaveBeenCalled();
    expect(editorStore.getState().content).toBe(server.patches[0]!.body.content);
  });

  it("sends the title from the first heading with the save and then stops sending it", async () => {
    await setUp("<h1>Old</h1><p>x</p>");
    editor.commands.setTextSelection({ from: 1, to: 4 });
    typeText("New title");
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.patches[0]!.body.title).toBe("New title");
    toEnd();
    typeText("more");
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.patches[1]!.body.title).toBeUndefined();
  });
});

describe("conflicts", () => {
  it("keeps unsaved text as a conflict copy, loads the server copy and offers the text for 30 s", async () => {
    await setUp("<p>shared</p>");
    server.editElsewhere("<p>theirs</p>");
    typeText(" mine");
    const mine = editor.getHTML();
    await vi.advanceTimersByTimeAsync(2500);
    expect(server.conflictCopies).toEqual([mine]);
    expect(editor.getHTML()).toBe("<p>theirs</p>");
    expect(editorStore.getState().isDirty).toBe(false);
    const toast = toasts.find((t) => t.title === "editor.conflict.title")!;
    expect(toast).toMatchObject({ message: "editor.conflict.replaced_kept", durationMs: 30000, priority: "high" });
    expect(toast.action?.label).toBe("editor.conflict.copy_action");
    editor.commands.undo();
    expect(editor.getHTML()).toBe("<p>theirs</p>");
    expect(editor.isEditable).toBe(true);
  });

  it("adds a change from elsewhere to another part of the text to the writer's unsaved text: nothing replaced, no conflict copy", async () => {
    await setUp("<p>Alpha beta.</p><p>Shared ending.</p>");
    server.editElsewhere("<p>Their new opening.</p><p>Alpha beta.</p><p>Shared ending.</p>");
    editor.commands.setTextSelection(11); // after "Alpha beta"
    typeText(" mine");
    await vi.advanceTimersByTimeAsync(2000);
    expect(editor.getHTML()).toBe("<p>Their new opening.</p><p>Alpha beta mine.</p><p>Shared ending.</p>");
    typeText("!");
    expect(editor.getHTML()).toContain("Alpha beta mine!.");
    await vi.advanceTimersByTimeAsync(2100);
    expect(server.doc.content).toBe("<p>Their new opening.</p><p>Alpha beta mine!.</p><p>Shared ending.</p>");
    expect(server.conflictCopies).toEqual([]);
    expect(toasts.find((t) => t.title === "editor.conflict.title")?.message).toBe("editor.conflict.merged");
    // Undo takes back the writer's own typing, not the other side's change.
    editor.commands.undo();
    expect(editor.getHTML()).toContain("Their new opening.");
  });

  it("swaps in the server copy without taking the editor away: focus and caret stay, keys typed while the copy is stored land in the new text", async () => {
    await setUp("<p>Alpha beta.</p>");
    server.editElsewhere("<p>Alpha beta gamma.</p>");
    editor.view.dom.focus();
    editor.commands.setTextSelection(11); // after "Alpha beta"
    typeText(" mine");
    let copyStored!: () => void;
    const stored = new Promise<void>((r) => (copyStored = r));
    const plain = server.conflictCopies;
    server.conflictCopies = { push: (html: string) => (plain.push(html), stored) } as unknown as string[];
    await vi.advanceTimersByTimeAsync(2000);
    // The swap waits for the word being typed to end: a pause, or a space.
    expect(editor.getHTML()).toBe("<p>Alpha beta mine.</p>");
    typeText(" more");
    await vi.advanceTimersByTimeAsync(400);
    typeText(" ");
    await vi.advanceTimersByTimeAsync(0);
    // The server's copy is in while the conflict copy is still on its way.
    expect(editor.getHTML()).toBe("<p>Alpha beta gamma.</p>");
    expect(editor.isEditable).toBe(true);
    expect(document.activeElement).toBe(editor.view.dom);
    typeText("!");
    expect(editor.getHTML()).toBe("<p>Alpha beta gamma!.</p>");
    copyStored();
    await vi.advanceTimersByTimeAsync(0);
    expect(plain).toEqual(["<p>Alpha beta mine more .</p>"]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.doc.content).toBe("<p>Alpha beta gamma!.</p>");
  });

  it("keeps a conflict copy the server refuses on this device and stores it on the next open", async () => {
    await setUp("<p>shared</p>");
    server.refuseCopies = true;
    server.editElsewhere("<p>theirs</p>");
    typeText(" mine");
    await vi.advanceTimersByTimeAsync(2500);
    expect(toasts.find((t) => t.title === "editor.conflict.title")?.message).toBe("editor.conflict.replaced_kept_on_device");
    expect([...journal.entries.values()].map((e) => [e.slot.split(":")[0], e.html])).toEqual([["conflict", "<p>shared mine</p>"]]);
    server.refuseCopies = false;
    const theirs = { ...server.doc };
    reopen(theirs.content);
    await vi.advanceTimersByTimeAsync(0);
    expect(server.conflictCopies).toEqual(["<p>shared mine</p>"]);
    expect(journal.entries.size).toBe(0);
  });

  it("posts no copy when only whitespace is unsaved", async () => {
    await setUp("<p></p><p></p>");
    server.editElsewhere("<p>theirs</p>");
    editor.commands.setTextSelection(3);
    typeText("   ");
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.conflictCopies).toEqual([]);
    expect(toasts.find((t) => t.title === "editor.conflict.title")?.message).toBe("editor.conflict.replaced_lost");
  });

  it("adopts a newer revision that holds the writer's own text and saves again, without a conflict", async () => {
    await setUp("<p>a</p>");
    typeText("b");
    const mine = editor.getHTML();
    // The save lands, but its answer says 409 (a retried request raced the first one).
    server.faults.push((body) => {
      server.store(body);
      throw new FakeApiError("conflict", 409, { error: "REVISION_CONFLICT" });
    });
    await vi.advanceTimersByTimeAsync(2000);
    await vi.advanceTimersByTimeAsync(2100);
    expect(server.conflictCopies).toEqual([]);
    expect(toasts.filter((t) => t.title === "editor.conflict.title")).toEqual([]);
    expect(server.doc.content).toBe(mine);
    expect(editorStore.getState().isDirty).toBe(false);
  });

  it("never lowers the cached revision with an older answer and resolves against the cached copy", async () => {
    await setUp("<p>a</p>");
    typeText("b");
    const pending = server.patch.bind(server);
    server.patch = async (body) => {
      const answer = await pending(body);
      // Meanwhile a newer copy (someone else's) reached the cache.
      queryClient.setQueryData(documentDetailKey("d1"), { ...answer, content: "<p>newer elsewhere</p>", revision: answer.revision + 5 });
      return answer;
    };
    await vi.advanceTimersByTimeAsync(2500);
    expect(queryClient.getQueryData<DocumentRecord>(documentDetailKey("d1"))?.revision).toBe(server.doc.revision + 5);
    expect(editor.getHTML()).toBe("<p>newer elsewhere</p>");
  });
});

describe("failures and retries", () => {
  it("reconciles a save whose answer was lost: landed counts as saved, not landed is sent once more", async () => {
    await setUp("<p>a</p>");
    typeText("b");
    server.faults.push((body) => {
      server.store(body);
      throw new FakeApiError("Network Error", 0);
    });
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.patches).toHaveLength(1);
    expect([editorStore.getState().isDirty, editorStore.getState().saveError, server.doc.revision]).toEqual([false, null, 2]);

    typeText("c");
    server.faults.push(() => {
      throw new FakeApiError("Network Error", 0);
    });
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.patches).toHaveLength(3);
    expect(server.doc).toMatchObject({ content: editor.getHTML(), revision: 3 });
    expect(toasts).toEqual([]);
  });

  it("recognises a lost save as its own text when it surfaces several retries later", async () => {
    await setUp("<p>a</p>");
    typeText("b");
    const lostHtml = editor.getHTML();
    // The first save lands but its answer is lost, and the read that would tell is refused.
    server.faults.push((body) => {
      server.store(body);
      throw new FakeApiError("Network Error", 0);
    });
    server.readFaults.push(() => {
      throw new FakeApiError("API unreachable (gated)", 0);
    });
    // Three more failed retries, each with more text typed before it.
    for (let i = 0; i < 3; i++) server.faults.push(() => {
      throw new FakeApiError("Service unavailable", 503);
    });
    await vi.advanceTimersByTimeAsync(2000);
    for (const [word, wait] of [["c", 5000], ["d", 10000], ["e", 20000], ["f", 40000]] as const) {
      typeText(word);
      await vi.advanceTimersByTimeAsync(wait);
    }
    // The fifth attempt is refused (409): the server holds the first attempt's text.
    expect(server.patches.map((p) => p.body.expectedRevision)).toEqual([1, 1, 1, 1, 1]);
    expect(server.doc.content).toBe(lostHtml);
    await vi.advanceTimersByTimeAsync(2000);
    expect(toasts.filter((t) => t.title === "editor.conflict.title")).toEqual([]);
    expect(server.conflictCopies).toEqual([]);
    expect(editor.getHTML()).toBe("<p>abcdef</p>");
    expect(server.doc).toMatchObject({ content: "<p>abcdef</p>", revision: 3 });
    expect(editorStore.getState().isDirty).toBe(false);
  });

  it("retries six 503s after 5, 10, 20, 40 and 60 s, toasts twice, and saves 2 s after the next keystroke", async () => {
    await setUp("<p>a</p>");
    for (let i = 0; i < 6; i++) server.faults.push(() => {
      throw new FakeApiError("Service unavailable", 503);
    });
    typeText("b");
    await vi.advanceTimersByTimeAsync(2000);
    const start = Date.now();
    await vi.advanceTimersByTimeAsync(5000 + 10000 + 20000 + 40000 + 60000 + 300000);
    const gaps = server.patches.slice(1).map((p, i) => p.at - (i === 0 ? start : server.patches[i]!.at));
    expect(gaps).toEqual([5000, 10000, 20000, 40000, 60000]);
    expect(toasts.filter((t) => t.title === "editor.autosave_failed")).toHaveLength(2);
    expect(editorStore.getState().saveError).toBe("editor.autosave.server_error");
    typeText("c");
    const typedAt = Date.now();
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.patches.at(-1)!.at - typedAt).toBe(2000);
    expect(server.doc.content).toBe(editor.getHTML());
  });

  it("honours Retry-After up to 60 s", async () => {
    await setUp("<p>a</p>");
    server.faults.push(() => {
      throw new FakeApiError("Too many", 429, undefined, "90");
    });
    typeText("b");
    await vi.advanceTimersByTimeAsync(2000);
    await vi.advanceTimersByTimeAsync(59999);
    expect(server.patches).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(server.patches).toHaveLength(2);
  });

  it("starts a new cycle with the next edit after a failure that is not retried", async () => {
    await setUp("<p>a</p>");
    server.faults.push(() => {
      throw new FakeApiError("Bad request", 400);
    });
    typeText("b");
    await vi.advanceTimersByTimeAsync(10000);
    expect(server.patches).toHaveLength(1);
    expect(editorStore.getState().isDirty).toBe(true);
    typeText("c");
    expect(editorStore.getState().saveError).toBeNull();
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.patches).toHaveLength(2);
    expect(server.doc.content).toBe(editor.getHTML());
  });

  it("sends nothing while offline and saves once 2 s after the network comes back", async () => {
    await setUp("<p>a</p>");
    offline = true;
    typeText("b");
    await vi.advanceTimersByTimeAsync(122000);
    expect(server.patches).toHaveLength(0);
    const count = 0;
    offline = false;
    fire("online");
    await vi.advanceTimersByTimeAsync(1999);
    expect(server.patches).toHaveLength(count);
    await vi.advanceTimersByTimeAsync(1);
    expect(server.patches).toHaveLength(count + 1);
    expect(server.doc.content).toBe(editor.getHTML());
  });
});

describe("leaving", () => {
  it("flushes once with its revision when the page closes twice within a second; a body too large for keep-alive is left to the journal", async () => {
    await setUp("<p>a</p>");
    typeText("b");
    fire("pagehide");
    fire("beforeunload");
    expect(server.flushes).toHaveLength(1);
    expect(server.flushes[0]).toMatchObject({ keepalive: true, body: { source: "flush", content: editor.getHTML(), expectedRevision: 1 } });
    await vi.advanceTimersByTimeAsync(1000);
    typeText("x".repeat(61000));
    fire("pagehide");
    await vi.advanceTimersByTimeAsync(0);
    expect(server.flushes).toHaveLength(1);
    expect(journal.entries.get("u1|d1|draft:p1")?.html).toBe(editor.getHTML());
  });

  it("a stale tab's flush never overwrites what another tab saved; its text stays on this device and goes to History", async () => {
    await setUp("<p>a</p>");
    typeText("b");
    server.editElsewhere("<p>saved by the other tab</p>");
    const mine = editor.getHTML();
    fire("pagehide");
    await vi.advanceTimersByTimeAsync(0);
    expect(server.flushes[0]!.body.expectedRevision).toBe(1);
    expect(server.doc.content).toBe("<p>saved by the other tab</p>");
    expect(journal.entries.get("u1|d1|draft:p1")?.html).toBe(mine);
    // The same when the editor goes away inside the app: refused, then kept in History.
    autosave.dispose();
    await vi.advanceTimersByTimeAsync(0);
    expect(server.flushes).toHaveLength(2);
    expect(server.doc.content).toBe("<p>saved by the other tab</p>");
    expect(server.conflictCopies).toEqual([mine]);
    expect(journal.entries.size).toBe(0);
  });

  it("flushes the text when the document is switched while dirty", async () => {
    await setUp("<p>a</p>");
    typeText("b");
    const html = editor.getHTML();
    editorStore.getState().setDocumentContext("d2");
    await flushMicrotasks();
    expect(server.flushes.map((f) => f.body.content)).toEqual([html]);
    expect(server.patches).toHaveLength(0);
  });

  it("asks before leaving only when the device refuses to keep unsaved text", async () => {
    await setUp("<p>a</p>");
    const leave = () => {
      const event = new Event("beforeunload", { cancelable: true });
      windowListeners.get("beforeunload")?.forEach((l) => l(event));
      return event.defaultPrevented;
    };
    typeText("b");
    await vi.advanceTimersByTimeAsync(500);
    expect(leave()).toBe(false);
    journal.refuseWrites = true;
    typeText("c");
    await vi.advanceTimersByTimeAsync(500);
    expect(journal.writable).toBe(false);
    expect(leave()).toBe(true);
    await vi.advanceTimersByTimeAsync(3000);
    expect(leave()).toBe(false);
  });

  it("resolves the quit flush once the text is on this device, even with the server unreachable", async () => {
    await setUp("<p>a</p>");
    offline = true;
    typeText("b");
    await expect(flushUnsavedText()).resolves.toBe(true);
    expect(journal.entries.get("u1|d1|draft:p1")?.html).toBe("<p>ab</p>");
  });
});

describe("journal on this device", () => {
  it("keeps unsaved text within a second of typing, and drops it when the server confirms that text", async () => {
    await setUp("<p>a</p>");
    server.faults.push(() => {
      throw new FakeApiError("Service unavailable", 503);
    });
    for (const c of "bcdefgh") {
      typeText(c);
      await vi.advanceTimersByTimeAsync(150);
    }
    expect(journal.entries.get("u1|d1|draft:p1")).toMatchObject({ html: "<p>abcdefgh</p>", baseRevision: 1 });
    await vi.advanceTimersByTimeAsync(10000);
    expect(server.doc.content).toBe("<p>abcdefgh</p>");
    expect(journal.entries.size).toBe(0);
  });

  it("writes a fast typist's burst in the pause after it and once a second meanwhile, not after every key", async () => {
    await setUp("<p>a</p>");
    offline = true;
    const put = journal.put.bind(journal);
    const written: string[] = [];
    journal.put = (entry) => {
      written.push(entry.html);
      return put(entry);
    };
    // Thirty keys, one every 70 ms (2.1 s of typing).
    for (let i = 0; i < 30; i++) {
      typeText("x");
      await vi.advanceTimersByTimeAsync(70);
    }
    expect(written.length).toBeGreaterThanOrEqual(2);
    expect(written.length).toBeLessThanOrEqual(3);
    await vi.advanceTimersByTimeAsync(300);
    expect(journal.entries.get("u1|d1|draft:p1")?.html).toBe(`<p>a${"x".repeat(30)}</p>`);
  });

  it("keeps the text through a sign-out for the same account only, and saves it back when the document opens again", async () => {
    await setUp("<p>a</p>");
    offline = true;
    typeText("b typed before the session ended");
    for (const cleanup of signOutCleanups) cleanup();
    signedInAs = null;
    await vi.advanceTimersByTimeAsync(0);
    expect(toasts.map((t) => t.title)).toContain("editor.journal.kept_title");
    autosave.dispose();
    expect(journal.entries.get("u1|d1|draft:p1")?.html).toBe("<p>ab typed before the session ended</p>");

    // Another account on this device sees nothing of it.
    offline = false;
    signedInAs = "u2";
    reopen("<p>a</p>");
    await vi.advanceTimersByTimeAsync(0);
    expect(editor.getHTML()).toBe("<p>a</p>");
    // The writer signs in again: the text is back in the editor and saved.
    signedInAs = "u1";
    reopen("<p>a</p>");
    await vi.advanceTimersByTimeAsync(0);
    expect(editor.getHTML()).toBe("<p>ab typed before the session ended</p>");
    expect(toasts.at(-1)).toMatchObject({ title: "editor.journal.recovered_title", message: "editor.journal.recovered_restored" });
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.doc).toMatchObject({ content: "<p>ab typed before the session ended</p>", revision: 2 });
    expect(journal.entries.size).toBe(0);
  });

  it("opens a document changed elsewhere since the text was kept: the kept text becomes a conflict copy", async () => {
    await setUp("<p>a</p>");
    offline = true;
    typeText(" mine");
    autosave.dispose();
    offline = false;
    server.editElsewhere("<p>a theirs</p>");
    reopen(server.doc.content);
    await vi.advanceTimersByTimeAsync(0);
    expect(editor.getHTML()).toBe("<p>a theirs</p>");
    expect(server.conflictCopies).toEqual(["<p>a mine</p>"]);
    expect(toasts.at(-1)?.message).toBe("editor.journal.recovered_conflict_copy");
    expect(journal.entries.size).toBe(0);
  });
});

/** The document is opened again in a fresh editor (a reload, a new tab, after signing in). */
function reopen(content: string) {
  autosave.dispose();
  controller.dispose();
  editor.destroy();
  queryClient.setQueryData(documentDetailKey("d1"), { ...server.doc, content });
  const element = document.createElement("div");
  document.body.appendChild(element);
  editor = new Editor({ element, extensions: createEditorExtensions(), content: "<p></p>", parseOptions: PARSE_OPTIONS });
  controller = new DocumentEditorController(editor, { queryClient, mayPlaceCaret: () => false });
  autosave = new AutosaveController(controller, { ...deps });
  editorStore.getState().setDocumentContext(null);
  editorStore.getState().setDocumentContext("d1");
  editorStore.getState().setEditorInstance(editor);
  controller.load("d1", content);
}
