// The one in-memory record of the open document: the live editor, what is stored on
// the server, the selection, counts and the view. Never persisted (the view mode alone
// is remembered in local storage). Each writing tool keeps its own state in its folder
// and follows a document switch itself.
import { create } from "zustand";
import type { Editor } from "@tiptap/core";
import { normalizeWritingLanguage } from "../core/i18n/languages.ts";
import { onProfileLoaded } from "../core/session/profileEvents.ts";

export type ViewMode = "continuous" | "paged";
export type FontStyle = "default" | "serif";

export interface EditorStoreState {
  // document
  editorInstance: Editor | null;
  documentId: string | null;
  persistedDocumentHtml: string;
  documentTitle: string;
  authorshipEnabled: boolean;
  content: string;
  isDirty: boolean;
  isSaving: boolean;
  lastSavedAt: string | null;
  saveError: string | null;
  // selection
  selectedText: string;
  selectionFrom: number;
  selectionTo: number;
  selectionEmpty: boolean;
  // view
  fontStyle: FontStyle;
  viewMode: ViewMode;
  /** Pages of the paged view; 1 in continuous view. */
  pageCount: number;
  // counts
  wordCount: number;
  charCount: number;
  readingTimeMin: number;
  readabilityGrade: number;
  /** The language the writer translates into; follows the signed-in profile. */
  targetTranslationLanguage: string;
  /** The grammar checker's language: "auto" or a writing language. */
  grammarLanguage: string;
  /** The grammar match the popover and the panel show, by match id. */
  activeGrammarErrorId: string | null;
  /** The writer's edits are kept as suggestions; stays on across documents until switched off. */
  suggestingMode: boolean;
  /** Suggestions in the open document. */
  pendingSuggestionsCount: number;
}

export interface EditorStoreActions {
  setEditorInstance(editor: Editor | null): void;
  setDocumentContext(documentId: string | null): void;
  setDocumentMeta(meta: { title: string; lastSavedAt?: string | null }): void;
  setAuthorshipEnabled(enabled: boolean): void;
  setPersistedDocumentHtml(html: string): void;
  setContent(html: string): void;
  setDirty(dirty: boolean): void;
  setSaving(saving: boolean): void;
  setLastSavedAt(at: string | null): void;
  setSaveError(message: string | null): void;
  setCounts(words: number, chars: number, grade: number): void;
  setSelection(text: string, from: number, to: number, empty?: boolean): void;
  setFontStyle(style: FontStyle): void;
  setViewMode(mode: ViewMode): void;
  setPageCount(count: number): void;
  setTargetTranslationLanguage(language: string): void;
  setGrammarLanguage(language: string): void;
  setActiveGrammarErrorId(id: string | null): void;
  setSuggestingMode(on: boolean): void;
  setPendingSuggestionsCount(count: number): void;
}

export type EditorStore = EditorStoreState & EditorStoreActions;

const VIEW_MODE_DEFAULT_KEY = "kestro.viewMode.default";
const viewModeKey = (documentId: string) => `kestro.viewMode.${documentId}`;

export function readViewMode(documentId: string | null): ViewMode {
  try {
    const stored =
      (documentId ? localStorage.getItem(viewModeKey(documentId)) : null) ?? localStorage.getItem(VIEW_MODE_DEFAULT_KEY);
    return stored === "paged" ? "paged" : "continuous";
  } catch {
    return "continuous";
  }
}

export function readingTimeFor(words: number): number {
  return words <= 0 ? 0 : Math.max(1, Math.ceil(words / 200));
}

/** Every field that belongs to one open document, at its initial value. */
function documentFields(documentId: string | null) {
  return {
    editorInstance: null,
    documentId,
    persistedDocumentHtml: "",
    documentTitle: "",
    authorshipEnabled: false,
    content: "",
    isDirty: false,
    isSaving: false,
    lastSavedAt: null,
    saveError: null,
    selectedText: "",
    selectionFrom: 0,
    selectionTo: 0,
    selectionEmpty: true,
    fontStyle: "default" as FontStyle,
    viewMode: readViewMode(documentId),
    pageCount: 1,
    wordCount: 0,
    charCount: 0,
    readingTimeMin: 0,
    readabilityGrade: 0,
    activeGrammarErrorId: null,
    pendingSuggestionsCount: 0,
  } satisfies Partial<EditorStoreState>;
}

export const useEditorStore = create<EditorStore>()((set, get) => ({
  ...documentFields(null),
  targetTranslationLanguage: "en",
  grammarLanguage: "auto",
  suggestingMode: false,

  setEditorInstance: (editorInstance) => set({ editorInstance }),
  setDocumentContext: (documentId) => set(documentFields(documentId)),
  setDocumentMeta: ({ title, lastSavedAt }) =>
    set((s) => ({
      documentTitle: title,
      lastSavedAt: lastSavedAt === undefined ? s.lastSavedAt : lastSavedAt,
      saveError: null,
    })),
  setAuthorshipEnabled: (authorshipEnabled) => set({ authorshipEnabled }),
  setPersistedDocumentHtml: (persistedDocumentHtml) => set({ persistedDocumentHtml }),
  setContent: (content) => set({ content }),
  setDirty: (isDirty) => set({ isDirty }),
  setSaving: (isSaving) => set({ isSaving }),
  setLastSavedAt: (lastSavedAt) => set({ lastSavedAt }),
  setSaveError: (saveError) => set({ saveError }),

  setCounts: (words, chars, grade) =>
    set({ wordCount: words, charCount: chars, readabilityGrade: grade, readingTimeMin: readingTimeFor(words) }),

  setSelection: (text, from, to, empty = from === to) =>
    set({ selectedText: text, selectionFrom: from, selectionTo: to, selectionEmpty: empty }),

  setFontStyle: (fontStyle) => set({ fontStyle }),
  setViewMode: (mode) => {
    const id = get().documentId;
    try {
      if (id) localStorage.setItem(viewModeKey(id), mode);
      localStorage.setItem(VIEW_MODE_DEFAULT_KEY, mode);
    } catch {
      // Storage refused: the mode still applies for this page.
    }
    set({ viewMode: mode });
  },
  setPageCount: (count) => set({ pageCount: Math.max(1, Math.floor(count) || 1) }),
  setTargetTranslationLanguage: (targetTranslationLanguage) => set({ targetTranslationLanguage }),
  setGrammarLanguage: (grammarLanguage) => set({ grammarLanguage }),
  setActiveGrammarErrorId: (activeGrammarErrorId) => set({ activeGrammarErrorId }),
  setSuggestingMode: (suggestingMode) => set({ suggestingMode }),
  setPendingSuggestionsCount: (pendingSuggestionsCount) => set({ pendingSuggestionsCount }),
}));

/** The store outside React: `editorStore.getState()`, `editorStore.subscribe(...)`. */
export const editorStore = useEditorStore;

// The translation target follows the profile of whoever signs in.
onProfileLoaded((profile) => editorStore.getState().setTargetTranslationLanguage(normalizeWritingLanguage(profile.targetLanguage)));

export function useEditorSelection() {
  const from = useEditorStore((s) => s.selectionFrom);
  const to = useEditorStore((s) => s.selectionTo);
  const text = useEditorStore((s) => s.selectedText);
  const empty = useEditorStore((s) => s.selectionEmpty);
  return { from, to, text, empty };
}
