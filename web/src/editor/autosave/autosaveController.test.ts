import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Editor } from "@tiptap/core";
import { QueryClient } from "@tanstack/react-query";
import { createEditorExtensions, PARSE_OPTIONS } from "../schema/index.ts";
import { editorStore } from "../editorStore.ts";
import { DocumentEditorController } from "../core/documentEditorController.ts";
import { documentDetailKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import { AutosaveController, type AutosaveDeps, type AutosaveToast, type SaveError } from "./autosaveController.ts";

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
const windowListeners = new Map<string, Set<(e: Event) => void>>();
const fire = (type: string) => windowListeners.get(type)?.forEach((l) => l(new Event(type)));

async function setUp(content: string) {
  server = new FakeServer(content);
  queryClient = new QueryClient();
  queryClient.setQueryData(documentDetailKey("d1"), { ...server.doc });
  toasts = [];
  offline = false;
  const element = document.createElement("div");
  document.body.appendChild(element);
  editor = new Editor({ element, extensions: createEditorExtensions(), content: "<p></p>", parseOptions: PARSE_OPTIONS });
  controller = new DocumentEditorController(editor, { queryClient, mayPlaceCaret: () => false });
  const deps: AutosaveDeps = {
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
      // Typing while the copy is on its way would be in neither copy.
      expect(editor.isEditable).toBe(false);
      server.conflictCopies.push(html);
    },
    flush: async (_id, body, keepalive) => {
      server.flushes.push({ body, keepalive });
      server.store(body);
      return { ...server.doc };
    },
    userId: () => "u1",
    hasAccessToken: () => true,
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

  it("serialises the document once per save, and the store's content is what was sent", async () => {
    await setUp("<p>start</p>");
    const serialise = vi.spyOn(editor, "getHTML");
    // Typing keeps the store's content waiting, so the save itself brings it up to date.
    for (let i = 0; i < 25; i++) {
      typeText("a");
      await vi.advanceTimersByTimeAsync(80);
    }
    expect(server.patches).toHaveLength(1);
    expect(serialise).toHaveBeenCalledTimes(1);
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
    await vi.advanceTimersByTimeAsync(2000);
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
    await vi.advanceTimersByTimeAsync(2000);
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
    expect(editorStore.getState().saveError).toBe("Service unavailable");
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

describe("flush", () => {
  it("flushes once when the page closes twice within a second, without keep-alive for large bodies", async () => {
    await setUp("<p>a</p>");
    typeText("b");
    fire("pagehide");
    fire("beforeunload");
    expect(server.flushes).toHaveLength(1);
    expect(server.flushes[0]).toMatchObject({ keepalive: true, body: { source: "flush", content: editor.getHTML() } });
    await vi.advanceTimersByTimeAsync(1000);
    typeText("x".repeat(61000));
    fire("pagehide");
    expect(server.flushes).toHaveLength(2);
    expect(server.flushes[1]!.keepalive).toBe(false);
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
});
