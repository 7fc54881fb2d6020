// What a chat message is about (the run request's `context`, also stored with the
// message): the surface on screen, narrowed or widened by the writer's mentions and
// the "Whole library" choice, and the short label the scope pill shows for it.
import type { TParams } from "../../core/i18n/runtime.ts";
import type { ActiveSurface } from "../../core/ui/uiStore.ts";
import type { MentionItem } from "./chatRequests.ts";

export type ContextKind = "document" | "pdf" | "notes" | "library" | "mention";

export interface ContextRef {
  kind: "document" | "pdf" | "note";
  id: string;
  title?: string;
}

export interface ChatContext {
  kind: ContextKind;
  refs?: ContextRef[];
}

export interface SurfaceInfo {
  surface: ActiveSurface | null;
  /** The open document's id and title when the surface is a document. */
  document?: { id: string; title?: string } | null;
  /** The PDF's title when the surface is a PDF. */
  pdfTitle?: string;
  /** A chat that is not about the open document. */
  documentLess?: boolean;
}

const withTitle = (ref: ContextRef, title: string | undefined): ContextRef => (title && title.trim() ? { ...ref, title } : ref);

/** The context the surface gives before the writer changes it. */
export function baseContext(info: SurfaceInfo): ChatContext {
  const surface = info.surface;
  if (surface?.kind === "document" && !info.documentLess) {
    const id = info.document?.id ?? surface.documentId;
    return { kind: "document", refs: [withTitle({ kind: "document", id }, info.document?.title)] };
  }
  if (surface?.kind === "pdf") return { kind: "pdf", refs: [withTitle({ kind: "pdf", id: surface.sourceId }, info.pdfTitle)] };
  if ((surface?.kind as string) === "notes") return { kind: "notes" };
  return { kind: "library" };
}

/** The base narrowed to the mentions, or widened to the whole library. */
export function chatContext(base: ChatContext, mentions: readonly MentionItem[], wholeLibrary: boolean): ChatContext {
  if (wholeLibrary) return { kind: "library" };
  if (mentions.length === 0) return base;
  const refs: ContextRef[] = [];
  for (const ref of [...(base.refs ?? []), ...mentions]) {
    if (refs.some((r) => r.kind === ref.kind && r.id === ref.id)) continue;
    refs.push(withTitle({ kind: ref.kind, id: ref.id }, ref.title));
  }
  return { kind: "mention", refs };
}

export function refTitle(ref: ContextRef, t: (key: string) => string): string {
  if (ref.title && ref.title.trim()) return ref.title;
  return t(ref.kind === "pdf" ? "cowriter.scope.pdf" : ref.kind === "note" ? "cowriter.scope.note" : "cowriter.scope.document");
}

/** The label of the scope pill. */
export function scopeLabel(context: ChatContext | null, t: (key: string, params?: TParams) => string): string {
  if (!context || context.kind === "library") return t("cowriter.scope.library");
  if (context.kind === "notes") return t("cowriter.scope.notes");
  const refs = context.refs ?? [];
  if (context.kind === "mention") {
    if (refs.length === 0) return t("cowriter.scope.library");
    if (refs.length === 1) return refTitle(refs[0]!, t);
    return t("cowriter.scope.sources", { n: refs.length });
  }
  const first = refs[0];
  if (first?.title && first.title.trim()) return first.title;
  return t(context.kind === "pdf" ? "cowriter.scope.this_pdf" : "cowriter.scope.this_document");
}

/** A surface as a value that changes exactly when the writer moved to another thing. */
export function surfaceKey(surface: ActiveSurface | null): string {
  if (!surface) return "none";
  if (surface.kind === "document") return `document:${surface.documentId}`;
  if (surface.kind === "pdf") return `pdf:${surface.sourceId}`;
  return surface.kind;
}

const CONTEXT_KINDS: readonly string[] = ["document", "pdf", "notes", "library", "mention"];
const REF_KINDS: readonly string[] = ["document", "pdf", "note"];

/** A stored message's context, read defensively; null when it is not one. */
export function readContext(value: unknown): ChatContext | null {
  const raw = value as { kind?: unknown; refs?: unknown } | null;
  if (!raw || typeof raw !== "object" || typeof raw.kind !== "string" || !CONTEXT_KINDS.includes(raw.kind)) return null;
  const refs = Array.isArray(raw.refs)
    ? raw.refs.flatMap((r) => {
        const ref = r as { kind?: unknown; id?: unknown; title?: unknown } | null;
        if (!ref || typeof ref.kind !== "string" || !REF_KINDS.includes(ref.kind) || typeof ref.id !== "string") return [];
        return [withTitle({ kind: ref.kind as ContextRef["kind"], id: ref.id }, typeof ref.title === "string" ? ref.title : undefined)];
      })
    : [];
  return { kind: raw.kind as ContextKind, ...(refs.length > 0 ? { refs } : {}) };
}

/** The scope a message was sent with, worth showing beside it: only one the writer chose (mentions or the whole library). */
export function chosenScopeLabel(value: unknown, t: (key: string, params?: TParams) => string): string | null {
  const context = readContext(value);
  return context && (context.kind === "mention" || context.kind === "library") ? scopeLabel(context, t) : null;
}
