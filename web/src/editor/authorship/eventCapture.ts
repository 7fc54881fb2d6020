// Turns every change of the document into authorship events: one per change step, told
// apart by what made it (typing, a paste, an AI tool). It runs after each dispatched batch
// of transactions and reads only the steps' slices, never the whole document, so a
// keystroke costs one small object.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { ReplaceAroundStep, ReplaceStep } from "@tiptap/pm/transform";
import type { Slice } from "@tiptap/pm/model";
import { AI_AUTHORSHIP_SOURCES, AUTHORSHIP_META, INTERNAL_CLIPBOARD_TYPE, type RecordedAiSource } from "../core/transactionMeta.ts";

export type AuthorshipEventType = "insert" | "delete" | "replace" | "paste" | "session_open" | "session_close";
export type AuthorshipEventSource = "keyboard" | "paste" | RecordedAiSource;

export interface AuthorshipEventMetadata {
  sessionId: string;
  pasteSource?: "external" | "internal_kestro";
  keystrokeCount?: number;
  aiToolName?: RecordedAiSource;
  chunk?: number;
}

/** An event as the capture makes it; the recorder stamps the rest before upload. */
export interface CapturedEvent {
  type: AuthorshipEventType;
  source: AuthorshipEventSource;
  posFrom: number;
  posTo: number;
  content: string | null;
  metadata: AuthorshipEventMetadata;
}

export interface AuthorshipEvent extends CapturedEvent {
  id: string;
  documentId: string;
  clientTs: string;
  surface: "web";
  surfaceVersion: string;
}

/** The AI source a transaction's metas name: the first of the table present. */
export function defaultDetectAiSource(tr: Transaction): RecordedAiSource | null {
  for (const { meta, source } of AI_AUTHORSHIP_SOURCES) if (tr.getMeta(meta)) return source;
  return null;
}

export interface PasteSeen {
  external: boolean;
}

export interface CaptureContext {
  sessionId: string;
  detectAiSource: (tr: Transaction) => RecordedAiSource | null;
  /** The paste the paste hook saw in this tick, if any. */
  pasteSeen: PasteSeen | null;
}

function sliceText(slice: Slice): string {
  return slice.content.textBetween(0, slice.content.size, "\n", "\n");
}

/** The events one transaction makes; none for bookkeeping, undo and redo count as typing's kind only. */
export function eventsOfTransaction(tr: Transaction, context: CaptureContext): CapturedEvent[] {
  if (!tr.docChanged || tr.getMeta(AUTHORSHIP_META.suppress)) return [];
  const aiSource = context.detectAiSource(tr);
  const paste = tr.getMeta("uiEvent") === "paste" || !!tr.getMeta(AUTHORSHIP_META.externalPaste) || context.pasteSeen !== null;
  const external = paste && (!!tr.getMeta(AUTHORSHIP_META.externalPaste) || context.pasteSeen?.external !== false);
  // Undo and redo bring back text the record already attributes; counting it as typed
  // would turn an undone paste or AI paragraph into keystrokes on a signed certificate.
  const history = tr.getMeta("history$") !== undefined || tr.getMeta("history") !== undefined;
  const source: AuthorshipEventSource = aiSource ?? (paste ? "paste" : "keyboard");
  const events: CapturedEvent[] = [];
  for (const step of tr.steps) {
    let kind: "insert" | "delete" | "replace";
    let content: string | null;
    let from: number;
    let to: number;
    if (step instanceof ReplaceStep) {
      const size = step.slice.size;
      const width = step.to - step.from;
      kind = size > 0 && width === 0 ? "insert" : size === 0 && width > 0 ? "delete" : "replace";
      content = kind === "delete" ? null : sliceText(step.slice);
      from = step.from;
      to = step.to;
    } else if (step instanceof ReplaceAroundStep) {
      kind = "replace";
      content = sliceText(step.slice);
      from = step.from;
      to = step.to;
    } else {
      continue; // marks and attributes change no text
    }
    const metadata: AuthorshipEventMetadata = { sessionId: context.sessionId };
    if (kind !== "delete") {
      if (paste) metadata.pasteSource = external ? "external" : "internal_kestro";
      else if (!aiSource && !history) metadata.keystrokeCount = content?.length ?? 0;
    }
    if (aiSource) metadata.aiToolName = aiSource;
    events.push({ type: paste ? "paste" : kind, source, posFrom: from, posTo: to, content, metadata });
  }
  return events;
}

/** A session event: "open" when the editor and the document are ready, "close" when either goes. */
export function sessionEvent(kind: "open" | "close", sessionId: string): CapturedEvent {
  return {
    type: kind === "open" ? "session_open" : "session_close",
    source: "keyboard",
    posFrom: 0,
    posTo: 0,
    content: null,
    metadata: { sessionId },
  };
}

export interface AuthorshipEventCaptureOptions {
  onEvent?: (event: CapturedEvent) => void;
  sessionId?: string | (() => string | null);
  documentId?: string | (() => string | null);
  detectAiSource?: (tr: Transaction) => RecordedAiSource | null;
}

const captureKey = new PluginKey("authorshipEventCapture");

export const authorshipEventCapture = Extension.create<AuthorshipEventCaptureOptions>({
  name: "authorshipEventCapture",
  addOptions() {
    return { onEvent: undefined, sessionId: undefined, documentId: undefined, detectAiSource: undefined };
  },
  addProseMirrorPlugins() {
    const { onEvent, sessionId, detectAiSource = defaultDetectAiSource } = this.options;
    if (!onEvent) return [];
    let pasteSeen: PasteSeen | null = null;
    const currentSession = () => (typeof sessionId === "function" ? sessionId() : (sessionId ?? null));
    return [
      new Plugin({
        key: captureKey,
        props: {
          // Notes where the paste came from and lets the editor handle it as usual; the
          // note lasts this tick, so it covers the transaction the paste makes.
          handlePaste(_view, event) {
            const types = event.clipboardData ? Array.from(event.clipboardData.types) : [];
            pasteSeen = { external: !types.includes(INTERNAL_CLIPBOARD_TYPE) };
            queueMicrotask(() => {
              pasteSeen = null;
            });
            return false;
          },
        },
        appendTransaction(transactions) {
          const session = currentSession();
          if (!session) return null;
          for (const tr of transactions) {
            if (!tr.docChanged) continue;
            for (const event of eventsOfTransaction(tr, { sessionId: session, detectAiSource, pasteSeen })) onEvent(event);
          }
          return null;
        },
      }),
    ];
  },
});
