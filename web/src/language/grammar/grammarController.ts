// The grammar checker of one editor. Typing only restarts a timer; 1.2 s after the
// writer stops, the changed paragraphs (with one neighbour each side) go to the server
// and the answer merges into the earlier results. Highlights are editor decorations,
// so drawing them never re-renders the document.
import type { Editor } from "@tiptap/core";
import type { QueryClient } from "@tanstack/react-query";
import { createStore, type StoreApi } from "zustand/vanilla";
import { isApiError } from "../../core/api/apiError.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { t } from "../../core/i18n/t.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { countWords } from "../../editor/plainTextContent.ts";
import { authorshipMeta } from "../../editor/core/transactionMeta.ts";
import { decorationsOf } from "../../editor/schema/highlights/highlightLayer.ts";
import { markdownSegments, posToProjectionOffset } from "../../editor/proposedEdits/markdownProjection.ts";
import type { CowriterEdit } from "../../editor/proposedEdits/types.ts";
import {
  grammarHighlightItems,
  leafAwareFix,
  plainRangeToDocRange,
  plainTextSegments,
  textFormOf,
  touchesLeaf,
  type PlainTextMap,
} from "./grammarPlainTextMap.ts";
import {
  CACHE_FRESH_MS,
  SCAN_DEBOUNCE_MS,
  TEXT_LIMIT,
  changedRegion,
  dismissKey,
  displaySeverity,
  maskFormulas,
  matchId,
  matchText,
  mergeMatches,
  normalizedTerm,
  statsOf,
  visibleMatches,
  type GrammarMatch,
  type GrammarStats,
  type ScanAnswer,
} from "./scanText.ts";
import { grammarKeys } from "./grammarApi.ts";

export type GrammarPhase = "idle" | "loading" | "ok" | "error";

export interface GrammarView {
  matches: GrammarMatch[];
  stats: GrammarStats;
  phase: GrammarPhase;
  language: string;
  /** The text the matches' offsets count in (the last completed scan). */
  scannedText: string;
}

export interface ScanContext {
  documentId: string | null;
  userId: string | null;
  language: string;
}

export interface GrammarDeps {
  queryClient: QueryClient;
  scan(body: { text: string; language: string; documentId?: string }, signal: AbortSignal): Promise<ScanAnswer>;
  canUse(feature: string, amount: number): boolean;
  refreshQuota(): void;
  /** The context the controller was built for, as the app sees it now. */
  currentContext(): ScanContext;
  save(editor: Editor): Promise<void>;
  queueFixApplied(rules: Array<string | null>): void;
  addIgnoredTerm(term: string): Promise<void>;
  onScanCompleted(documentId: string | null, at: number): void;
  now(): number;
}

const EMPTY_STATS: GrammarStats = { errors: 0, warnings: 0, suggestions: 0 };

/** Session-wide: what the writer dismissed, per user, survives a document switch. */
const dismissedByUser = new Map<string, Set<string>>();

function dismissedOf(userId: string | null): Set<string> {
  const key = userId ?? "";
  let set = dismissedByUser.get(key);
  if (!set) {
    set = new Set();
    dismissedByUser.set(key, set);
  }
  return set;
}

function isCancel(error: unknown): boolean {
  return (error instanceof DOMException && error.name === "AbortError") || (isApiError(error) && error.status === 0 && /abort/i.test(error.message));
}

export class GrammarController {
  readonly view: StoreApi<GrammarView>;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private inflight: AbortController | null = null;
  private lastHanded: string | null = null;
  private lastCompleted: { text: string; merged: GrammarMatch[] } | null = null;
  private readonly fixedTerms = new Set<string>();
  private tooLongShown = false;
  private disposed = false;
  private readonly stops: Array<() => void> = [];

  constructor(
    readonly editor: Editor,
    readonly context: ScanContext,
    private readonly deps: GrammarDeps,
  ) {
    this.view = createStore<GrammarView>(() => ({ matches: [], stats: EMPTY_STATS, phase: "idle", language: context.language, scannedText: "" }));
    const onUpdate = ({ transaction }: { transaction: { docChanged: boolean } }) => {
      if (transaction.docChanged) this.schedule();
    };
    editor.on("update", onUpdate);
    this.stops.push(() => editor.off("update", onUpdate));
    this.stops.push(
      editorStore.subscribe((s, prev) => {
        if (s.activeGrammarErrorId !== prev.activeGrammarErrorId) this.drawHighlights();
      }),
    );
    editorStore.getState().setActiveGrammarErrorId(null);
    this.clearHighlights();
    this.schedule();
  }

  dispose(): void {
    this.disposed = true;
    if (this.timer) clearTimeout(this.timer);
    this.inflight?.abort();
    for (const stop of this.stops.splice(0)) stop();
    this.clearHighlights();
  }

  private schedule(): void {
    if (this.disposed) return;
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.scan(false);
    }, SCAN_DEBOUNCE_MS);
  }

  rescan(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    void this.scan(true);
  }

  private contextValid(): boolean {
    if (this.disposed || this.editor.isDestroyed) return false;
    const now = this.deps.currentContext();
    return now.userId === this.context.userId && now.documentId === this.context.documentId && now.language === this.context.language;
  }

  private set(partial: Partial<GrammarView>): void {
    this.view.setState(partial);
  }

  /** Results to show but no decoration left (the nodes they sat on were replaced). */
  private highlightsLost(): boolean {
    if (this.view.getState().matches.length === 0 || this.editor.isDestroyed) return false;
    return (decorationsOf(this.editor.state, "kestroGrammarHighlight")?.find().length ?? 0) === 0;
  }

  private clearHighlights(): void {
    if (!this.editor.isDestroyed) this.editor.commands.clearGrammarHighlights();
  }

  private clearActive(): void {
    if (editorStore.getState().activeGrammarErrorId !== null) editorStore.getState().setActiveGrammarErrorId(null);
  }

  private clearAll(phase: GrammarPhase): void {
    this.inflight?.abort();
    this.inflight = null;
    this.set({ matches: [], stats: EMPTY_STATS, phase });
    this.clearActive();
    this.clearHighlights();
  }

  private drawHighlights(map?: PlainTextMap): void {
    if (this.disposed || this.editor.isDestroyed) return;
    const { matches } = this.view.getState();
    if (matches.length === 0) {
      this.clearHighlights();
      return;
    }
    const current = map ?? plainTextSegments(this.editor.state.doc);
    // Offsets count in the scanned text: over a changed text they would land on the wrong words.
    if (current.text !== this.view.getState().scannedText) return;
    const items = grammarHighlightItems(
      current,
      matches.map((m) => ({ id: matchId(m), offset: m.offset, length: m.length, severity: displaySeverity(m) })),
      editorStore.getState().activeGrammarErrorId,
    );
    this.editor.commands.setGrammarHighlights(items);
  }

  private async scan(force: boolean): Promise<void> {
    if (!this.contextValid()) return;
    const map = plainTextSegments(this.editor.state.doc);
    const text = map.text;
    if (text.length > TEXT_LIMIT) {
      this.clearAll("error");
      this.lastHanded = null;
      if (!this.tooLongShown) {
        this.tooLongShown = true;
        addNotification({ type: "error", priority: "high", title: t("grammar.too_long_title"), message: t("grammar.too_long_message") });
      }
      return;
    }
    this.tooLongShown = false;
    if (text.trim().length < 2) {
      this.lastHanded = null;
      this.clearAll("idle");
      return;
    }
    if (!force && text === this.lastHanded) {
      // Same text, but a stored copy may have been loaded over it, and the decorations
      // went with the old nodes: draw the results again.
      if (this.lastCompleted?.text === text && this.highlightsLost()) this.drawHighlights(map);
      return;
    }

    const masked = maskFormulas(text);
    const region = changedRegion(force ? null : (this.lastCompleted?.text ?? null), text, force);
    const regionText = masked.slice(region.start, region.end);
    const { userId, documentId, language } = this.context;
    const key = grammarKeys.scan(userId, documentId, language, regionText);
    const { queryClient } = this.deps;
    const cachedState = force ? undefined : queryClient.getQueryState<ScanAnswer>(key);
    const cached =
      cachedState?.data && !cachedState.isInvalidated && this.deps.now() - cachedState.dataUpdatedAt < CACHE_FRESH_MS ? cachedState : null;

    if (!cached && !this.deps.canUse("grammar", countWords(regionText))) {
      this.lastHanded = null;
      this.clearAll("error");
      return;
    }

    this.inflight?.abort();
    const abort = new AbortController();
    this.inflight = abort;
    this.lastHanded = text;
    this.set({ phase: "loading" });

    let answer: ScanAnswer;
    try {
      answer = cached
        ? cached.data!
        : await this.deps.scan({ text: regionText, language, ...(documentId ? { documentId } : {}) }, abort.signal);
    } catch (error) {
      if (abort.signal.aborted || isCancel(error) || !this.contextValid()) return;
      if (this.inflight === abort) this.inflight = null;
      this.lastHanded = null;
      if (isApiError(error) && error.status === 402) this.deps.refreshQuota();
      this.clearAll("error");
      return;
    }
    if (abort.signal.aborted || !this.contextValid()) return;
    this.inflight = null;

    const nowMap = plainTextSegments(this.editor.state.doc);
    if (nowMap.text !== text) {
      // The writer typed while the check ran: the pending timer checks the new text.
      this.lastHanded = null;
      this.set({ matches: [], stats: EMPTY_STATS, phase: "idle" });
      this.clearActive();
      this.clearHighlights();
      this.deps.refreshQuota();
      return;
    }
    if (!cached) queryClient.setQueryData(key, answer);
    this.deps.onScanCompleted(documentId, this.deps.now());

    const merged = mergeMatches(this.lastCompleted?.merged ?? [], region, answer.matches);
    if (!region.whole) {
      queryClient.setQueryData(grammarKeys.scan(userId, documentId, language, masked), { matches: merged, stats: statsOf(merged) }, {
        updatedAt: cached ? cached.dataUpdatedAt : this.deps.now(),
      });
    }
    this.lastCompleted = { text, merged };
    this.publish(nowMap);
    this.deps.refreshQuota();
  }

  /** Recomputes the visible list from the merged results and redraws. */
  private publish(map?: PlainTextMap): void {
    const completed = this.lastCompleted;
    if (!completed) return;
    const matches = visibleMatches(completed.merged, completed.text, dismissedOf(this.context.userId), this.fixedTerms);
    this.set({ matches, stats: statsOf(matches), phase: "ok", scannedText: completed.text });
    const active = editorStore.getState().activeGrammarErrorId;
    if (active && !matches.some((m) => matchId(m) === active)) this.clearActive();
    this.drawHighlights(map);
  }

  /** The slice of the scanned text a match covers. */
  scannedSlice(match: GrammarMatch): string {
    return this.view.getState().scannedText.slice(match.offset, match.offset + match.length);
  }

  matchText(match: GrammarMatch): string {
    return matchText(match, this.view.getState().scannedText);
  }

  /** The document range of a match (first to last mapped piece), or null. */
  rangeOf(match: GrammarMatch, map = plainTextSegments(this.editor.state.doc)): { from: number; to: number } | null {
    if (map.text !== this.view.getState().scannedText) return null;
    return plainRangeToDocRange(map, match.offset, match.offset + match.length);
  }

  /** The match whose range is the smallest containing `pos`. */
  matchAt(pos: number): GrammarMatch | null {
    const map = plainTextSegments(this.editor.state.doc);
    let best: { match: GrammarMatch; size: number } | null = null;
    for (const match of this.view.getState().matches) {
      const range = this.rangeOf(match, map);
      if (!range || pos < range.from || pos > range.to) continue;
      const size = range.to - range.from;
      if (!best || size < best.size) best = { match, size };
    }
    return best?.match ?? null;
  }

  private stale(): void {
    addNotification({ type: "info", title: t("grammar.stale_apply_title"), message: t("grammar.stale_apply_message") });
    this.set({ matches: [], stats: EMPTY_STATS });
    this.clearActive();
    this.clearHighlights();
    this.lastHanded = null;
    void this.scan(false);
  }

  applyFix(match: GrammarMatch, replacement?: string): void {
    const text = replacement ?? match.replacements[0];
    if (text === undefined || this.editor.isDestroyed) return;
    const scanned = this.scannedSlice(match);
    const map = plainTextSegments(this.editor.state.doc);
    if (!this.contextValid() || map.text !== this.view.getState().scannedText) return this.stale();

    let range: { from: number; to: number; text: string };
    if (match.length === 0 || touchesLeaf(map, match.offset, match.offset + match.length)) {
      const fix = leafAwareFix(map, match.offset, scanned, text);
      if (fix.kind === "stale") return this.stale();
      if (fix.kind === "unsupported") {
        addNotification({ type: "info", title: t("grammar.citation_apply_title"), message: t("grammar.citation_apply_message") });
        return;
      }
      range = fix;
    } else {
      const docRange = plainRangeToDocRange(map, match.offset, match.offset + match.length);
      if (!docRange || this.editor.state.doc.textBetween(docRange.from, docRange.to, "\n\n", textFormOf) !== scanned) return this.stale();
      range = { ...docRange, text };
    }

    this.editor
      .chain()
      .focus()
      .command(({ tr }) => {
        if (range.text === "") tr.delete(range.from, range.to);
        else tr.insertText(range.text, range.from, range.to);
        tr.setMeta(authorshipMeta("grammar"), true);
        return true;
      })
      .run();

    if (text.trim().length >= 3) this.fixedTerms.add(text.trim());
    this.deps.queueFixApplied([match.rule]);
    void this.deps.save(this.editor);
    this.set({ matches: [], stats: EMPTY_STATS });
    this.clearActive();
    this.clearHighlights();
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    void this.scan(false);
  }

  /** Proposes every fix as one reviewable batch; overlapping fixes stay listed for later. */
  fixAll(): void {
    const { matches, scannedText } = this.view.getState();
    if (this.editor.isDestroyed || matches.length === 0) return;
    const map = plainTextSegments(this.editor.state.doc);
    if (!this.contextValid() || map.text !== scannedText) return this.stale();
    const projection = markdownSegments(this.editor.state.doc);
    const batchId = `grammar_${Date.now().toString(36)}`;
    const edits: CowriterEdit[] = [];
    const taken: GrammarMatch[] = [];
    const skipped: GrammarMatch[] = [];
    const spans: Array<[number, number]> = [];
    matches.forEach((match, i) => {
      let from: number;
      let to: number;
      let text: string;
      const first = match.replacements[0];
      if (match.length === 0 || touchesLeaf(map, match.offset, match.offset + match.length)) {
        const fix = first === undefined ? null : leafAwareFix(map, match.offset, this.scannedSlice(match), first);
        if (!fix || fix.kind !== "apply") return void skipped.push(match);
        ({ from, to, text } = fix);
      } else {
        const range = plainRangeToDocRange(map, match.offset, match.offset + match.length);
        if (!range || first === undefined) return void skipped.push(match);
        ({ from, to } = range);
        text = first;
      }
      const mFrom = posToProjectionOffset(projection, from);
      const mTo = posToProjectionOffset(projection, to);
      if (mTo <= mFrom || spans.some(([a, b]) => mFrom < b && mTo > a)) return void skipped.push(match);
      spans.push([mFrom, mTo]);
      edits.push({
        id: `${batchId}_${i}`,
        ...(text === "" ? { kind: "delete" as const } : { kind: "replace" as const, text }),
        from: mFrom,
        to: mTo,
        offsetBasis: "markdown",
        reason: match.rule || "grammar fix",
        anchorHint: projection.text.slice(mFrom, mTo),
      });
      taken.push(match);
      if (text.trim().length >= 3) this.fixedTerms.add(text.trim());
    });
    if (edits.length === 0) return;
    this.editor.commands.addCowriterEditBatch({
      batchId,
      documentRevision: 0,
      summary: `Grammar fixes (${edits.length})`,
      source: "grammar",
      edits,
    });
    this.deps.queueFixApplied(taken.map((m) => m.rule));
    this.set({ matches: skipped, stats: statsOf(skipped), phase: skipped.length > 0 ? "ok" : "idle" });
    this.clearActive();
    this.clearHighlights();
  }

  dismissMatch(match: GrammarMatch, options: { persist?: boolean } = {}): void {
    const text = this.view.getState().scannedText;
    if (this.contextValid()) dismissedOf(this.context.userId).add(dismissKey(match, text));
    const term = matchText(match, text);
    if (term !== "" && options.persist !== false) {
      const userId = this.context.userId;
      void this.deps
        .addIgnoredTerm(term)
        .then(() => {
          void this.deps.queryClient.invalidateQueries({ queryKey: grammarKeys.scanOfUser(userId) });
          void this.deps.queryClient.invalidateQueries({ queryKey: grammarKeys.ignoredTerms(userId) });
        })
        .catch(() => {});
    }
    this.removeFromList(match);
  }

  rejectMatch(match: GrammarMatch): void {
    this.dismissMatch(match, { persist: false });
  }

  private removeFromList(match: GrammarMatch): void {
    const id = matchId(match);
    const matches = this.view.getState().matches.filter((m) => matchId(m) !== id);
    this.set({ matches, stats: statsOf(matches) });
    if (editorStore.getState().activeGrammarErrorId === id) this.clearActive();
    this.drawHighlights();
  }

  restoreIgnoredMatch(term: string): void {
    const wanted = normalizedTerm(term);
    const dismissed = dismissedOf(this.context.userId);
    for (const key of [...dismissed]) {
      const text = key.slice(key.indexOf("::") + 2);
      if (normalizedTerm(text) === wanted) dismissed.delete(key);
    }
    void this.deps.queryClient.invalidateQueries({ queryKey: grammarKeys.scanOfUser(this.context.userId) });
    this.rescan();
  }
}

/** Tests only: a fresh page session. */
export function forgetDismissedMatches(): void {
  dismissedByUser.clear();
}
