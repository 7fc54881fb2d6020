// The one in-memory record of the open document: the live editor, what is stored
// on the server, the selection, counts, view settings and the state of the writing
// tools. Never persisted (the view mode alone is remembered in local storage).
import { create } from "zustand";
import type { Editor } from "@tiptap/core";
import { normalizeWritingLanguage } from "../core/i18n/languages.ts";
import { onProfileLoaded } from "../core/session/profileEvents.ts";

export type ViewMode = "continuous" | "paged";
export type FontStyle = "default" | "serif";

export interface RunSnapshot {
  from: number;
  to: number;
  docSize: number;
}

export interface TranslationSegment {
  [key: string]: unknown;
}

export interface ScanMeta {
  documentId?: string | null;
  scannedTextHash?: string | null;
  stale?: boolean;
}

interface ScanEntry<T> {
  value: T;
  scannedTextHash: string | null;
  stale: boolean;
}

export interface CitationPickerPrefill {
  [key: string]: unknown;
}

export interface EditorStoreState {
  // document
  editorInstance: Editor | null;
  documentId: string | null;
  persistedDocumentHtml: string;
  documentTitle: string;
  documentCreatedAt: string | null;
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
  pageCount: number;
  pdfPreviewActive: boolean;
  commentsRailOpen: boolean;
  suggestingMode: boolean;
  pendingSuggestionsCount: number;
  // counts
  wordCount: number;
  charCount: number;
  readingTimeMin: number;
  readabilityGrade: number;
  // tools
  activeGrammarErrorId: string | null;
  grammarLanguage: string;
  translationSegments: TranslationSegment[];
  isTranslating: boolean;
  sourceTranslationLanguage: string;
  targetTranslationLanguage: string;
  translateRunTick: number;
  translateRunSourceSnapshot: RunSnapshot | null;
  translateActiveTab: string;
  paraphraseRunTick: number;
  paraphraseRunSourceSnapshot: RunSnapshot | null;
  paraphraseActiveTab: string;
  vocabRailTerm: string | null;
  cowriterDraftSeed: unknown;
  cowriterChatAnchor: unknown;
  cowriterPendingMention: unknown;
  cowriterContinueTick: number;
  cowriterRows: unknown[];
  cowriterDraft: string;
  cowriterSessionId: string | null;
  plagiarismJob: unknown;
  plagiarismJobsByDocument: Record<string, ScanEntry<unknown>>;
  aiDetectScan: unknown;
  aiDetectScansByDocument: Record<string, ScanEntry<unknown>>;
  aiDetectScanning: boolean;
  aiDetectScanningByDocument: Record<string, boolean>;
  plagiarismActiveTab: string;
  activePlagiarismMatchId: string | null;
  excludedPlagiarismMatchIds: string[];
  templatesPreselectId: string | null;
  templatesPreselectTick: number;
  citationsActiveTab: string;
  citationPickerOpen: boolean;
  citationPickerPrefill: CitationPickerPrefill | null;
  citationInsertPos: number | null;
  citationEditTarget: unknown;
}

export interface EditorStoreActions {
  setEditorInstance(editor: Editor | null): void;
  setDocumentContext(documentId: string | null): void;
  setDocumentMeta(meta: { title: string; createdAt?: string | null; lastSavedAt?: string | null }): void;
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
  setPageCount(n: number): void;
  setPdfPreviewActive(active: boolean): void;
  setCommentsRailOpen(open: boolean): void;
  setSuggestingMode(on: boolean): void;
  setPendingSuggestionsCount(n: number): void;
  setActiveGrammarError(id: string | null): void;
  setGrammarLanguage(language: string): void;
  addTranslationSegment(segment: TranslationSegment): void;
  clearTranslations(): void;
  setTranslating(on: boolean): void;
  setSourceTranslationLanguage(language: string): void;
  setTargetTranslationLanguage(language: string): void;
  setTranslateActiveTab(tab: string): void;
  requestTranslateRun(snapshot?: Partial<RunSnapshot> & { from: number; to: number }): void;
  setParaphraseActiveTab(tab: string): void;
  requestParaphraseRun(snapshot?: Partial<RunSnapshot> & { from: number; to: number }): void;
  setVocabRailTerm(term: string | null): void;
  setCowriterDraftSeed(seed: unknown): void;
  setCowriterChatAnchor(anchor: unknown): void;
  setCowriterPendingMention(mention: unknown): void;
  requestCowriterContinue(): void;
  setCowriterRows(rows: unknown[] | ((rows: unknown[]) => unknown[])): void;
  setCowriterDraft(draft: string): void;
  setCowriterSessionId(id: string | null): void;
  setPlagiarismJob(job: unknown, meta?: ScanMeta): void;
  clearPlagiarismJob(documentId?: string | null): void;
  setAiDetectScan(result: unknown, meta?: ScanMeta): void;
  clearAiDetectScan(documentId?: string | null): void;
  setAiDetectScanning(documentId: string | null | undefined, scanning: boolean): void;
  setPlagiarismActiveTab(tab: string): void;
  setActivePlagiarismMatch(id: string | null): void;
  excludePlagiarismMatch(id: string): void;
  preselectTemplate(id: string | null): void;
  setCitationsActiveTab(tab: string): void;
  openCitationPicker(prefill: CitationPickerPrefill | null): void;
  openCitationPickerForEdit(target: unknown): void;
  closeCitationPicker(): void;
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
    documentCreatedAt: null,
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
    pdfPreviewActive: false,
    commentsRailOpen: false,
    suggestingMode: false,
    pendingSuggestionsCount: 0,
    wordCount: 0,
    charCount: 0,
    readingTimeMin: 0,
    readabilityGrade: 0,
    activeGrammarErrorId: null,
    translationSegments: [],
    isTranslating: false,
    translateRunTick: 0,
    translateRunSourceSnapshot: null,
    paraphraseRunTick: 0,
    paraphraseRunSourceSnapshot: null,
    vocabRailTerm: null,
    cowriterDraftSeed: null,
    cowriterChatAnchor: null,
    cowriterPendingMention: null,
    cowriterContinueTick: 0,
    cowriterRows: [],
    cowriterDraft: "",
    cowriterSessionId: null,
    activePlagiarismMatchId: null,
    excludedPlagiarismMatchIds: [],
    templatesPreselectId: null,
    templatesPreselectTick: 0,
    citationPickerOpen: false,
    citationPickerPrefill: null,
    citationEditTarget: null,
  } satisfies Partial<EditorStoreState>;
}

function initialState(): EditorStoreState {
  return {
    ...documentFields(null),
    grammarLanguage: "auto",
    sourceTranslationLanguage: "auto",
    targetTranslationLanguage: "en",
    translateActiveTab: "translate",
    paraphraseActiveTab: "paraphrase",
    plagiarismJob: null,
    plagiarismJobsByDocument: {},
    aiDetectScan: null,
    aiDetectScansByDocument: {},
    aiDetectScanning: false,
    aiDetectScanningByDocument: {},
    plagiarismActiveTab: "aicheck",
    citationsActiveTab: "cite",
    citationInsertPos: null,
  };
}

function snapshotSurvives(snapshot: RunSnapshot | null, from: number, to: number, empty: boolean, docSize: number | null) {
  if (!snapshot) return null;
  if (docSize === null || snapshot.docSize !== docSize) return null;
  if (empty) return from === snapshot.from || from === snapshot.to ? snapshot : null;
  return from === snapshot.from && to === snapshot.to ? snapshot : null;
}

export const useEditorStore = create<EditorStore>()((set, get) => {
  const docSize = () => {
    const editor = get().editorInstance;
    return editor && !editor.isDestroyed ? editor.state.doc.content.size : null;
  };
  const withSnapshot = (snapshot: (Partial<RunSnapshot> & { from: number; to: number }) | undefined, previous: RunSnapshot | null) => {
    if (!snapshot) return previous;
    return { from: snapshot.from, to: snapshot.to, docSize: snapshot.docSize ?? docSize() ?? 0 };
  };
  const scanTarget = (meta?: ScanMeta | string | null) => {
    const id = typeof meta === "string" ? meta : (meta?.documentId ?? null);
    return id ?? get().documentId;
  };

  return {
    ...initialState(),

    setEditorInstance: (editorInstance) => set({ editorInstance }),

    setDocumentContext: (documentId) => {
      const s = get();
      const jobs = documentId ? s.plagiarismJobsByDocument[documentId] : undefined;
      const scans = documentId ? s.aiDetectScansByDocument[documentId] : undefined;
      set({
        ...documentFields(documentId),
        plagiarismJob: jobs?.value ?? null,
        aiDetectScan: scans?.value ?? null,
        aiDetectScanning: documentId ? (s.aiDetectScanningByDocument[documentId] ?? false) : false,
      });
    },

    setDocumentMeta: ({ title, createdAt, lastSavedAt }) =>
      set((s) => ({
        documentTitle: title,
        documentCreatedAt: createdAt === undefined ? s.documentCreatedAt : createdAt,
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

    setSelection: (text, from, to, empty = from === to) => {
      const size = docSize();
      set((s) => ({
        selectedText: text,
        selectionFrom: from,
        selectionTo: to,
        selectionEmpty: empty,
        translateRunSourceSnapshot: snapshotSurvives(s.translateRunSourceSnapshot, from, to, empty, size),
        paraphraseRunSourceSnapshot: snapshotSurvives(s.paraphraseRunSourceSnapshot, from, to, empty, size),
      }));
    },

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
    setPageCount: (n) => set({ pageCount: Math.max(1, Math.floor(n) || 1) }),
    setPdfPreviewActive: (pdfPreviewActive) => set({ pdfPreviewActive }),
    setCommentsRailOpen: (commentsRailOpen) => set({ commentsRailOpen }),
    setSuggestingMode: (suggestingMode) => set({ suggestingMode }),
    setPendingSuggestionsCount: (n) => set({ pendingSuggestionsCount: Math.max(0, n) }),

    setActiveGrammarError: (activeGrammarErrorId) => set({ activeGrammarErrorId }),
    setGrammarLanguage: (grammarLanguage) => set({ grammarLanguage }),
    addTranslationSegment: (segment) => set((s) => ({ translationSegments: [...s.translationSegments, segment] })),
    clearTranslations: () => set({ translationSegments: [] }),
    setTranslating: (isTranslating) => set({ isTranslating }),
    setSourceTranslationLanguage: (sourceTranslationLanguage) => set({ sourceTranslationLanguage }),
    setTargetTranslationLanguage: (targetTranslationLanguage) => set({ targetTranslationLanguage }),
    setTranslateActiveTab: (translateActiveTab) => set({ translateActiveTab }),
    requestTranslateRun: (snapshot) =>
      set((s) => ({
        translateRunTick: s.translateRunTick + 1,
        translateRunSourceSnapshot: withSnapshot(snapshot, s.translateRunSourceSnapshot),
      })),
    setParaphraseActiveTab: (paraphraseActiveTab) => set({ paraphraseActiveTab }),
    requestParaphraseRun: (snapshot) =>
      set((s) => ({
        paraphraseRunTick: s.paraphraseRunTick + 1,
        paraphraseRunSourceSnapshot: withSnapshot(snapshot, s.paraphraseRunSourceSnapshot),
      })),
    setVocabRailTerm: (vocabRailTerm) => set({ vocabRailTerm }),

    setCowriterDraftSeed: (cowriterDraftSeed) => set({ cowriterDraftSeed }),
    setCowriterChatAnchor: (cowriterChatAnchor) => set({ cowriterChatAnchor }),
    setCowriterPendingMention: (cowriterPendingMention) => set({ cowriterPendingMention }),
    requestCowriterContinue: () => set((s) => ({ cowriterContinueTick: s.cowriterContinueTick + 1 })),
    setCowriterRows: (rows) => set((s) => ({ cowriterRows: typeof rows === "function" ? rows(s.cowriterRows) : rows })),
    setCowriterDraft: (cowriterDraft) => set({ cowriterDraft }),
    setCowriterSessionId: (cowriterSessionId) => set({ cowriterSessionId }),

    setPlagiarismJob: (job, meta) => {
      const id = scanTarget(meta);
      if (!id) return;
      set((s) => {
        const previous = s.plagiarismJobsByDocument[id];
        const hash = meta?.scannedTextHash ?? null;
        const open = id === s.documentId;
        const resetMatches = open && previous !== undefined && previous.scannedTextHash !== hash;
        return {
          plagiarismJobsByDocument: { ...s.plagiarismJobsByDocument, [id]: { value: job, scannedTextHash: hash, stale: meta?.stale ?? false } },
          ...(open ? { plagiarismJob: job } : {}),
          ...(resetMatches ? { activePlagiarismMatchId: null, excludedPlagiarismMatchIds: [] } : {}),
        };
      });
    },
    clearPlagiarismJob: (documentId) => {
      const id = scanTarget(documentId);
      if (!id) return;
      set((s) => {
        const { [id]: _dropped, ...rest } = s.plagiarismJobsByDocument;
        const open = id === s.documentId;
        return {
          plagiarismJobsByDocument: rest,
          ...(open ? { plagiarismJob: null, activePlagiarismMatchId: null, excludedPlagiarismMatchIds: [] } : {}),
        };
      });
    },
    setAiDetectScan: (result, meta) => {
      const id = scanTarget(meta);
      if (!id) return;
      set((s) => ({
        aiDetectScansByDocument: {
          ...s.aiDetectScansByDocument,
          [id]: { value: result, scannedTextHash: meta?.scannedTextHash ?? null, stale: meta?.stale ?? false },
        },
        ...(id === s.documentId ? { aiDetectScan: result } : {}),
      }));
    },
    clearAiDetectScan: (documentId) => {
      const id = scanTarget(documentId);
      if (!id) return;
      set((s) => {
        const { [id]: _dropped, ...rest } = s.aiDetectScansByDocument;
        return { aiDetectScansByDocument: rest, ...(id === s.documentId ? { aiDetectScan: null } : {}) };
      });
    },
    setAiDetectScanning: (documentId, scanning) => {
      const id = scanTarget(documentId);
      if (!id) return;
      set((s) => ({
        aiDetectScanningByDocument: { ...s.aiDetectScanningByDocument, [id]: scanning },
        ...(id === s.documentId ? { aiDetectScanning: scanning } : {}),
      }));
    },
    setPlagiarismActiveTab: (plagiarismActiveTab) => set({ plagiarismActiveTab }),
    setActivePlagiarismMatch: (activePlagiarismMatchId) => set({ activePlagiarismMatchId }),
    excludePlagiarismMatch: (id) =>
      set((s) => ({
        excludedPlagiarismMatchIds: s.excludedPlagiarismMatchIds.includes(id) ? s.excludedPlagiarismMatchIds : [...s.excludedPlagiarismMatchIds, id],
        activePlagiarismMatchId: s.activePlagiarismMatchId === id ? null : s.activePlagiarismMatchId,
      })),
    preselectTemplate: (id) => set((s) => ({ templatesPreselectId: id, templatesPreselectTick: s.templatesPreselectTick + 1 })),
    setCitationsActiveTab: (citationsActiveTab) => set({ citationsActiveTab }),
    openCitationPicker: (prefill) => {
      if (typeof document !== "undefined" && document.activeElement instanceof HTMLElement) document.activeElement.blur();
      set((s) => ({
        citationPickerOpen: true,
        citationPickerPrefill: prefill,
        citationInsertPos: s.selectionTo,
        citationEditTarget: null,
      }));
    },
    openCitationPickerForEdit: (target) =>
      set({ citationPickerOpen: true, citationPickerPrefill: null, citationInsertPos: null, citationEditTarget: target }),
    closeCitationPicker: () => set({ citationPickerOpen: false, citationPickerPrefill: null, citationEditTarget: null }),
  };
});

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
