// What one editor view knows about the document it shows, beyond the store: the
// title not yet sent, the HTML last seen, and whether a programmatic load is
// being applied (updates during it are not the writer's edits).
import type { Editor } from "@tiptap/core";

export class DocumentSession {
  documentId: string | null = null;
  /** HTML of the last load, so the same server copy is not applied twice. */
  lastAppliedHtml: string | null = null;
  /** The last HTML known to be stored that this editor saw as its own. */
  lastPersistedHtmlSeen: string | null = null;
  /** The last HTML an update produced (used once the editor is gone). */
  lastSeenHtml: string | null = null;
  /** The title from the title rule that the next save sends. */
  pendingTitle: string | null = null;
  loading = false;
  /** Tells the editor which stored HTML (and, when known, its tree) the server now holds. */
  markPersisted: (html: string, doc: import("@tiptap/pm/model").Node | null) => void = () => {};
  /** Brings the store's `content` up to date with the editor now (`current`: its HTML, just read). */
  flushContent: (current?: string) => void = () => {};

  constructor(readonly editor: Editor) {}
}

const sessions = new WeakMap<Editor, DocumentSession>();

export function documentSessionOf(editor: Editor): DocumentSession {
  let s = sessions.get(editor);
  if (!s) {
    s = new DocumentSession(editor);
    sessions.set(editor, s);
  }
  return s;
}
