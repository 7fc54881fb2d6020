// Autosave soak: a scripted writer makes hundreds of edits while the server answers
// with a random mix of 5xx, 429, dropped connections, lost answers and edits from a
// second client. At the end every token the writer typed must be in the server's
// document or in a conflict copy, and the editor and the server must agree.
import { expect, it, vi } from "vitest";
import { Editor } from "@tiptap/core";
import { QueryClient } from "@tanstack/react-query";
import { createEditorExtensions, PARSE_OPTIONS } from "../src/editor/schema/index.ts";
import { editorStore } from "../src/editor/editorStore.ts";
import { DocumentEditorController } from "../src/editor/core/documentEditorController.ts";
import { AutosaveController, type SaveError } from "../src/editor/autosave/autosaveController.ts";
import { documentDetailKey, type KestroDocument } from "../src/documents/documentTypes.ts";

class NetError extends Error implements SaveError {
  constructor(message: string, readonly status: number, readonly body?: unknown, readonly retryAfter?: string) {
    super(message);
  }
}

it("loses no typed text under faults", async () => {
  vi.useFakeTimers();
  let seed = Number(process.env.KESTRO_SOAK_SEED ?? 20261217);
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
  let doc: KestroDocument = {
    id: "d1", title: "T", content: "<p>start</p>", revision: 1, createdAt: "", updatedAt: "", authorshipEnabled: false,
    isSample: false, brief: "", folderId: null, isFavorite: false, wordCount: 0,
  };
  const conflictCopies: string[] = [];
  const faults = { status5xx: 0, status429: 0, dropped: 0, lost: 0, concurrent: 0 };
  let faultsOn = true;
  const store = (content: string) => {
    if (content !== doc.content) doc = { ...doc, content, revision: doc.revision + 1, updatedAt: new Date(Date.now()).toISOString() };
  };
  const latency = () => new Promise((r) => setTimeout(r, 20 + Math.floor(random() * 200)));
  let otherToken = 0;
  const patch = async (body: Record<string, unknown>): Promise<KestroDocument> => {
    await latency();
    if (faultsOn) {
      const roll = random();
      if (roll < 0.08) {
        faults.status5xx++;
        throw new NetError("Service unavailable", 503);
      }
      if (roll < 0.12) {
        faults.status429++;
        throw new NetError("Too many requests", 429, undefined, String(1 + Math.floor(random() * 3)));
      }
      if (roll < 0.17) {
        faults.dropped++;
        throw new NetError("Network Error", 0);
      }
      if (roll < 0.24) {
        faults.concurrent++;
        store(doc.content.replace(/<\/p>$/, ` o${++otherToken}</p>`));
      }
    }
    if (body.expectedRevision !== undefined && body.expectedRevision !== doc.revision) {
      throw new NetError("conflict", 409, { error: { code: "REVISION_CONFLICT" } });
    }
    store(body.content as string);
    if (faultsOn && random() < 0.06) {
      faults.lost++;
      throw new NetError("Network Error", 0);
    }
    return { ...doc };
  };

  const queryClient = new QueryClient();
  queryClient.setQueryData(documentDetailKey("d1"), { ...doc });
  const element = document.createElement("div");
  document.body.appendChild(element);
  const editor = new Editor({ element, extensions: createEditorExtensions(), content: "<p></p>", parseOptions: PARSE_OPTIONS });
  const controller = new DocumentEditorController(editor, { queryClient, mayPlaceCaret: () => false });
  const listeners = new Map<string, Set<() => void>>();
  const autosave = new AutosaveController(controller, {
    queryClient,
    patch: (_id, body) => patch(body),
    get: async () => {
      await latency();
      if (faultsOn && random() < 0.1) throw new NetError("Network Error", 0);
      return { ...doc };
    },
    saveConflictCopy: async (_id, html) => {
      await latency();
      conflictCopies.push(html);
    },
    flush: async () => null,
    userId: () => "u1",
    hasAccessToken: () => true,
    isApiError: (e): e is SaveError => e instanceof NetError,
    toast: () => {},
    text: (k) => k,
    writeClipboard: async () => "ok",
    isOffline: () => false,
    gateWait: () => 0,
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    addWindowListener: (type, l) => {
      if (!listeners.has(type)) listeners.set(type, new Set());
      listeners.get(type)!.add(l as () => void);
      return () => listeners.get(type)!.delete(l as () => void);
    },
    isVisible: () => true,
    now: () => Date.now(),
  });
  editorStore.getState().setDocumentContext("d1");
  editorStore.getState().setEditorInstance(editor);
  controller.load("d1", doc.content);
  await vi.advanceTimersByTimeAsync(0);

  const EDITS = 600;
  const typed: string[] = [];
  for (let i = 1; i <= EDITS; i++) {
    const token = `w${i}`;
    typed.push(token);
    // Keys pressed while the editor is read-only (a conflict load) do not type.
    while (!editor.isEditable) await vi.advanceTimersByTimeAsync(10);
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    editor.commands.insertContent(` ${token}`);
    await vi.advanceTimersByTimeAsync(50 + Math.floor(random() * 400));
  }
  // The writer stops; the network heals; everything settles.
  faultsOn = false;
  editor.commands.insertContent(" end");
  typed.push("end");
  await vi.advanceTimersByTimeAsync(400000);

  const everywhere = [doc.content, ...conflictCopies].join("\n");
  const lost = typed.filter((token) => !new RegExp(`\\b${token}\\b`).test(everywhere));
  const summary = {
    edits: EDITS + 1,
    faults,
    conflictCopies: conflictCopies.length,
    saves: doc.revision,
    tokensLost: lost.length,
    editorAgreesWithServer: editor.getHTML() === doc.content,
  };
  console.log("autosave soak:", JSON.stringify(summary));
  expect(lost).toEqual([]);
  expect(editor.getHTML()).toBe(doc.content);
  autosave.dispose();
  controller.dispose();
  editor.destroy();
});
