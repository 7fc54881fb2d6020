// Translation inside the editor without a panel: a finished native word gets target
// candidates under it, a native sentence its translation, a hovered word (any word with
// Shift) a small card, a double-clicked word the same as a typed one, and native runs
// are marked so a click hands them to the panel. One instance per open editor; every
// gesture has its own generation, so only the newest answer of each is ever shown.
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { create } from "zustand";
import type { TranslationHighlight } from "../../editor/schema/highlights/layers.ts";
import { authorshipMeta } from "../../editor/core/transactionMeta.ts";
import { textBetween } from "../../editor/core/plainText.ts";
import { cachedTranslate, translateCaps, type TranslateRequest, type TranslateResult } from "./translateClient.ts";
import {
  direction,
  distinguishable,
  foreignRuns,
  nativeSentenceAtCaret,
  sentenceContextOf,
  sentenceTrigger,
  wordAtPos,
  wordJustTyped,
  type TextRange,
} from "./translation.ts";

export const HOVER_DELAY_MS = 600;
export const SENTENCE_IDLE_MS = 1200;
export const SENTENCE_DIM_MS = 5000;
export const RUNS_DEBOUNCE_MS = 80;
const CARD_OFFSET_PX = 10;
const TYPING_SHIFT_GRACE_MS = 500;
const MAX_HIGHLIGHTS = 200;

export interface Anchor {
  left: number;
  top: number;
}

interface RangeCard extends TextRange {
  text: string;
  anchor: Anchor | null;
  result: TranslateResult | null;
  error: boolean;
}
export interface HoverCard extends RangeCard {
  loading: boolean;
  instant: boolean;
}
export interface WordCard extends RangeCard {
  focused: number;
  moved: boolean;
}
export type SentenceStatus = "growing" | "translating" | "ready" | "idle_visible" | "dismissed";
export interface SentenceCard extends RangeCard {
  status: SentenceStatus;
}

export interface InlineView {
  hover: HoverCard | null;
  word: WordCard | null;
  sentence: SentenceCard | null;
  runs: TextRange[];
}

export const inlineView = create<InlineView>()(() => ({ hover: null, word: null, sentence: null, runs: [] }));

export interface InlineSettings {
  native: string;
  target: string;
  tooltips: boolean;
  typing: boolean;
  sentences: boolean;
  shiftHover: boolean;
  doubleClick: boolean;
  autoReplace: boolean;
  layerOn: boolean;
}

export interface InlineDeps {
  translate(request: TranslateRequest): Promise<TranslateResult>;
  settings(): InlineSettings;
  grammarActive(): boolean;
  /** Hands a native run to the translate panel (too long: only opens it, with the notice). */
  openInPanel(range: TextRange & { text: string }, tooLong: boolean): void;
}

type Timer = ReturnType<typeof setTimeout>;

/** The text a range holds, blocks and leaves as spaces: what a card's range must still hold. */
function rangeText(editor: Editor, range: TextRange): string | null {
  const size = editor.state.doc.content.size;
  if (range.from < 0 || range.to > size || range.from >= range.to) return null;
  return editor.state.doc.textBetween(range.from, range.to, " ", " ");
}

function holds(editor: Editor, card: RangeCard | null): boolean {
  return card !== null && rangeText(editor, card) === card.text;
}

export class InlineTranslator {
  private readonly generations = { hover: 0, word: 0, sentence: 0 };
  private sentenceTimer: Timer | null = null;
  private dimTimer: Timer | null = null;
  private hoverTimer: Timer | null = null;
  private runsTimer: Timer | null = null;
  private lastWord: { word: string; from: number } | null = null;
  private pointer: { x: number; y: number; inEditor: boolean } | null = null;
  private shownHighlights = "";
  private lastTypedAt = -Infinity;
  private disposed = false;
  private readonly cleanups: Array<() => void> = [];

  constructor(
    private readonly editor: Editor,
    private readonly deps: InlineDeps,
  ) {
    inlineView.setState({ hover: null, word: null, sentence: null, runs: [] });
    const onTransaction = ({ transaction }: { transaction: Transaction }) => this.onTransaction(transaction);
    editor.on("transaction", onTransaction);
    this.cleanups.push(() => editor.off("transaction", onTransaction));
    const dom = editor.view.dom;
    const listen = <K extends keyof WindowEventMap>(target: Window | HTMLElement, type: K, handler: (e: WindowEventMap[K]) => void, capture = false) => {
      target.addEventListener(type, handler as EventListener, capture);
      this.cleanups.push(() => target.removeEventListener(type, handler as EventListener, capture));
    };
    // Says on the page that cards can open here (a pointer resting on a word before this
    // point is only seen at its next move).
    dom.dataset.inlineTranslation = "on";
    this.cleanups.push(() => delete dom.dataset.inlineTranslation);
    listen(dom, "mousemove", (e) => this.onPointerMove(e));
    listen(dom, "mouseleave", () => this.onPointerLeave());
    listen(dom, "dblclick", (e) => this.onDoubleClick(e));
    listen(window, "pointerdown", (e) => this.onPointerDown(e), true);
    listen(window, "keydown", (e) => this.onKeyDown(e), true);
    listen(window, "keyup", (e) => this.onKeyUp(e), true);
    listen(window, "scroll", () => this.reanchor(), true);
    listen(window, "resize", () => this.reanchor());
    this.refreshRuns();
  }

  /**
   * The word lists behind the scores have just arrived: rescan the native runs, and look
   * again at a word or sentence typed before they came.
   */
  refresh(): void {
    if (this.disposed) return;
    this.refreshRuns();
    this.onTyping();
  }

  /** The writer's languages changed: cards opened for the old pair close and the marks are recomputed. */
  languagesChanged(): void {
    if (this.disposed) return;
    for (const timer of [this.sentenceTimer, this.dimTimer, this.hoverTimer]) if (timer) clearTimeout(timer);
    this.sentenceTimer = this.dimTimer = this.hoverTimer = null;
    this.generations.hover++;
    this.generations.word++;
    this.generations.sentence++;
    this.set({ hover: null, word: null, sentence: null });
    this.refresh();
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    for (const cleanup of this.cleanups.splice(0)) cleanup();
    for (const timer of [this.sentenceTimer, this.dimTimer, this.hoverTimer, this.runsTimer]) if (timer) clearTimeout(timer);
    inlineView.setState({ hover: null, word: null, sentence: null, runs: [] });
    if (!this.editor.isDestroyed) this.editor.commands.clearTranslationHighlights();
  }

  private get view(): InlineView {
    return inlineView.getState();
  }

  private set(patch: Partial<InlineView>): void {
    if (this.disposed) return;
    inlineView.setState(patch);
    this.drawHighlights();
  }

  private languages(): { native: string; target: string; on: boolean } {
    const s = this.deps.settings();
    return { native: s.native, target: s.target, on: distinguishable(s.native, s.target) };
  }

  // ---- anchors ----

  anchorOf(range: TextRange): Anchor | null {
    if (this.editor.isDestroyed) return null;
    const size = this.editor.state.doc.content.size;
    if (range.from < 0 || range.to > size || range.from > range.to) return null;
    try {
      const start = this.editor.view.coordsAtPos(range.from);
      const end = this.editor.view.coordsAtPos(range.to, -1);
      const left = (Math.min(start.left, end.left) + Math.max(start.right, end.right, start.left + 18)) / 2;
      return { left, top: Math.max(end.bottom, end.top + 18) + CARD_OFFSET_PX };
    } catch {
      return null;
    }
  }

  private reanchor(): void {
    const { hover, word, sentence } = this.view;
    const next: Partial<InlineView> = {};
    for (const [key, card] of [["hover", hover], ["word", word], ["sentence", sentence]] as const) {
      if (!card || !card.anchor) continue;
      const anchor = this.anchorOf(card);
      if (anchor) next[key] = { ...card, anchor } as never;
      else if (!holds(this.editor, card)) next[key] = null;
    }
    if (Object.keys(next).length > 0) this.set(next);
  }

  // ---- highlights ----

  private drawHighlights(): void {
    if (this.editor.isDestroyed) return;
    const { hover, word, sentence, runs } = this.view;
    const items: TranslationHighlight[] = [];
    runs.forEach((r, i) => {
      if (sentence && sentence.from === r.from && sentence.to === r.to) return;
      items.push({ from: r.from, to: r.to, id: `foreign-${i}`, kind: "native-sentence", active: false, dimmed: false });
    });
    if (hover) items.push({ from: hover.from, to: hover.to, id: "translate-hover", kind: "hover", active: true });
    if (word) items.push({ from: word.from, to: word.to, id: "translate-word", kind: "typing-word", active: true });
    if (sentence) {
      items.push({
        from: sentence.from,
        to: sentence.to,
        id: "translate-native",
        kind: "native-sentence",
        active: sentence.status === "ready" || sentence.status === "translating",
        dimmed: sentence.status === "idle_visible" || sentence.status === "dismissed",
      });
    }
    const limited = items.slice(-MAX_HIGHLIGHTS);
    const key = JSON.stringify(limited);
    if (key === this.shownHighlights) return;
    this.shownHighlights = key;
    // Not inside the transaction being handled: the highlight is a transaction of its own.
    queueMicrotask(() => {
      if (this.disposed || this.editor.isDestroyed || this.shownHighlights !== key) return;
      this.editor.commands.setTranslationHighlights(limited);
    });
  }

  private refreshRuns(): void {
    const { native, target, on } = this.languages();
    if (!on) {
      if (this.view.runs.length > 0) this.set({ runs: [] });
      return;
    }
    const { selection } = this.editor.state;
    const runs = foreignRuns(this.editor.state.doc, native, target, selection.empty ? selection.head : null);
    this.set({ runs });
  }

  // ---- editor changes ----

  private onTransaction(tr: Transaction): void {
    if (this.disposed) return;
    if (tr.docChanged) {
      this.mapCards(tr);
      this.refreshRuns();
      if (this.runsTimer) clearTimeout(this.runsTimer);
      this.runsTimer = setTimeout(() => this.refreshRuns(), RUNS_DEBOUNCE_MS);
    }
    if (tr.docChanged || tr.selectionSet) this.onTyping();
  }

  /** Follows the cards' ranges through an edit; a range that no longer holds its text closes its card. */
  private mapCards(tr: Transaction): void {
    const { hover, word, sentence } = this.view;
    const map = <C extends RangeCard>(card: C | null): C | null => {
      if (!card) return null;
      const from = tr.mapping.map(card.from, 1);
      const to = tr.mapping.map(card.to, -1);
      const moved = { ...card, from, to };
      return holds(this.editor, moved) ? moved : null;
    };
    if (!hover && !word && !sentence) return;
    const next = { hover: map(hover), word: map(word), sentence: map(sentence) };
    if (sentence && !next.sentence) this.clearSentenceTimers();
    this.set(next);
  }

  private clearSentenceTimers(): void {
    if (this.sentenceTimer) clearTimeout(this.sentenceTimer);
    if (this.dimTimer) clearTimeout(this.dimTimer);
    this.sentenceTimer = this.dimTimer = null;
  }

  private cancelSentence(): void {
    this.clearSentenceTimers();
    this.generations.sentence++;
    this.set({ sentence: null });
  }

  private closeWord(): void {
    this.generations.word++;
    if (this.view.word) this.set({ word: null });
  }

  private closeHover(): void {
    this.generations.hover++;
    if (this.hoverTimer) clearTimeout(this.hoverTimer);
    this.hoverTimer = null;
    if (this.view.hover) this.set({ hover: null });
  }

  private onTyping(): void {
    const s = this.deps.settings();
    const { native, target, on } = this.languages();
    if (!on || !s.layerOn || (!s.typing && !s.sentences)) return;
    const state = this.editor.state;
    if (s.sentences) {
      const found = nativeSentenceAtCaret(state, native, target);
      const current = this.view.sentence;
      if (found) {
        if (!current || current.text !== found.text || current.from !== found.from) {
          this.generations.sentence++;
          this.set({ sentence: { from: found.from, to: found.to, text: found.text, anchor: current?.anchor ?? null, result: current?.result ?? null, error: false, status: "growing" } });
        }
        this.clearSentenceTimers();
        if (translateCaps.isTooLong(found.text)) {
          this.closeWord();
          return;
        }
        if (sentenceTrigger(found.text) === "punctuation") this.translateSentence();
        else this.sentenceTimer = setTimeout(() => this.translateSentence(), SENTENCE_IDLE_MS);
        this.closeWord();
        return;
      }
      if (current && !["ready", "idle_visible", "dismissed"].includes(current.status)) this.cancelSentence();
    }
    if (s.typing) {
      const typed = wordJustTyped(state, native, target);
      if (!typed) {
        this.closeWord();
        return;
      }
      if (this.lastWord && this.lastWord.word === typed.word && this.lastWord.from === typed.from) return;
      this.lastWord = { word: typed.word, from: typed.from };
      this.translateWord(typed);
    }
  }

  private pair(text: string): { source: string; target: string } | null {
    const { native, target } = this.languages();
    const found = direction(text, native, target);
    const source = found?.source ?? native;
    const to = found?.target ?? target;
    return source && to && source !== to ? { source, target: to } : null;
  }

  // ---- requests ----

  translateWord(range: TextRange & { word: string }): void {
    const pair = this.pair(range.word);
    if (!pair) return;
    const mine = ++this.generations.word;
    this.set({ word: { from: range.from, to: range.to, text: range.word, anchor: this.anchorOf(range), result: null, error: false, focused: 0, moved: false } });
    this.deps
      .translate({ text: range.word, source_language: pair.source, target_language: pair.target, request_type: "word", variants: 3, include_variants: true, include_reverse_check: false })
      .then((result) => {
        if (mine !== this.generations.word || this.disposed) return;
        const card = this.view.word;
        if (!card) return;
        const first = result.variants[0]?.text;
        if (this.deps.settings().autoReplace && first) {
          if (holds(this.editor, card)) this.replace(card, first);
          this.closeWord();
          return;
        }
        const anchor = this.anchorOf(card);
        if (!anchor) return this.closeWord();
        this.set({ word: { ...card, anchor, result } });
      })
      .catch(() => {
        if (mine !== this.generations.word || !this.view.word) return;
        this.set({ word: { ...this.view.word, error: true } });
      });
  }

  private translateSentence(): void {
    this.sentenceTimer = null;
    const card = this.view.sentence;
    if (!card || !holds(this.editor, card)) return;
    const pair = this.pair(card.text);
    if (!pair) return;
    const mine = ++this.generations.sentence;
    this.set({ sentence: { ...card, status: "translating" } });
    this.deps
      .translate({ text: card.text, source_language: pair.source, target_language: pair.target, request_type: "sentence", variants: 1, include_variants: false, include_reverse_check: true })
      .then((result) => {
        const waiting = this.view.sentence;
        if (mine !== this.generations.sentence || !waiting || waiting.status !== "translating" || this.disposed) return;
        const anchor = this.anchorOf(waiting);
        if (!anchor) return this.cancelSentence();
        this.set({ sentence: { ...waiting, anchor, result, status: "ready" } });
        this.dimTimer = setTimeout(() => {
          const now = this.view.sentence;
          if (now && now.status === "ready") this.set({ sentence: { ...now, status: "idle_visible" } });
        }, SENTENCE_DIM_MS);
      })
      .catch(() => {
        const waiting = this.view.sentence;
        if (mine !== this.generations.sentence || !waiting) return;
        this.cancelSentence();
      });
  }

  private hoverAt(x: number, y: number, instant: boolean): void {
    const s = this.deps.settings();
    const { word, sentence } = this.view;
    if (this.deps.grammarActive() || word || (sentence && (sentence.status === "ready" || sentence.status === "translating"))) return;
    if (!instant && (!s.tooltips || !s.layerOn)) return;
    const pos = this.editor.view.posAtCoords({ left: x, top: y });
    const found = pos ? wordAtPos(this.editor.state.doc, pos.pos) : null;
    if (!found) return this.closeHover();
    if (!instant && this.view.runs.some((r) => found.from >= r.from && found.to <= r.to)) return this.closeHover();
    const open = this.view.hover;
    if (open && open.from === found.from && open.to === found.to) {
      if (instant && !open.instant) this.set({ hover: { ...open, instant: true } });
      if (!instant || open.result || open.loading) return;
    }
    if (this.hoverTimer) clearTimeout(this.hoverTimer);
    const mine = ++this.generations.hover;
    const go = () => {
      this.hoverTimer = null;
      if (mine !== this.generations.hover) return;
      const { native } = this.languages();
      const known = direction(found.word, native, this.languages().target);
      if (!instant && known && known.source !== native) return;
      const pair = this.pair(found.word);
      if (!pair) return;
      this.set({ hover: { from: found.from, to: found.to, text: found.word, anchor: this.anchorOf(found), result: null, error: false, loading: true, instant } });
      const context = sentenceContextOf(this.editor.state.doc, found);
      this.deps
        .translate({ text: found.word, source_language: pair.source, target_language: pair.target, request_type: "word", variants: 4, include_variants: true, include_reverse_check: false, ...(context ? { context } : {}) })
        .then((result) => {
          const card = this.view.hover;
          if (mine !== this.generations.hover || !card) return;
          this.set({ hover: { ...card, loading: false, result } });
        })
        .catch(() => {
          const card = this.view.hover;
          if (mine !== this.generations.hover || !card) return;
          this.set({ hover: { ...card, loading: false, error: true } });
        });
    };
    if (instant) go();
    else this.hoverTimer = setTimeout(go, HOVER_DELAY_MS);
  }

  // ---- pointer and keys ----

  private onPointerMove(event: MouseEvent): void {
    this.pointer = { x: event.clientX, y: event.clientY, inEditor: true };
    const s = this.deps.settings();
    const instant = event.shiftKey && s.shiftHover && this.editor.isFocused !== undefined;
    if (!this.languages().on) return;
    if (!s.tooltips && !instant) return;
    this.hoverAt(event.clientX, event.clientY, instant);
  }

  private onPointerLeave(): void {
    if (this.pointer) this.pointer.inEditor = false;
    if (this.hoverTimer) clearTimeout(this.hoverTimer);
    this.hoverTimer = null;
    // A card under the pointer keeps itself open; leaving the text for anywhere else closes it.
    setTimeout(() => {
      if (!document.querySelector("[data-translate-card]:hover")) this.closeHover();
    }, 0);
  }

  private onDoubleClick(event: MouseEvent): void {
    if (!this.deps.settings().doubleClick || !this.languages().on) return;
    const pos = this.editor.view.posAtCoords({ left: event.clientX, top: event.clientY });
    const found = pos ? wordAtPos(this.editor.state.doc, pos.pos) : null;
    if (found) this.translateWord(found);
  }

  private inCard(target: EventTarget | null): boolean {
    return target instanceof Element && target.closest("[data-translate-card]") !== null;
  }

  private onPointerDown(event: PointerEvent): void {
    if (event.button !== 0 || this.inCard(event.target)) return;
    const target = event.target instanceof Element ? event.target : null;
    if (!target || !this.editor.view.dom.contains(target)) {
      this.closeHover();
      this.closeWord();
      const sentence = this.view.sentence;
      if (sentence?.status === "ready") this.set({ sentence: { ...sentence, status: "dismissed" } });
      return;
    }
    const mark = target.closest("[data-kestro-translate-kind]");
    const kind = mark?.getAttribute("data-kestro-translate-kind");
    const pos = this.editor.view.posAtCoords({ left: event.clientX, top: event.clientY })?.pos ?? null;
    if (kind === "native-sentence" && this.deps.settings().layerOn && pos !== null) {
      const sentence = this.view.sentence;
      const range = [...(sentence ? [sentence] : []), ...this.view.runs].find((r) => pos >= r.from && pos <= r.to);
      this.closeHover();
      this.closeWord();
      if (sentence) this.cancelSentence();
      if (range) {
        const text = textBetween(this.editor.state.doc, range.from, range.to, "\n");
        setTimeout(() => this.deps.openInPanel({ from: range.from, to: range.to, text }, translateCaps.isTooLong(text)), 0);
      }
      return;
    }
    if (kind === "typing-word" && pos !== null) {
      const found = wordAtPos(this.editor.state.doc, pos);
      if (found) this.translateWord(found);
      return;
    }
    this.closeHover();
    this.closeWord();
    const sentence = this.view.sentence;
    if (sentence?.status === "ready") this.set({ sentence: { ...sentence, status: "dismissed" } });
  }

  private eventCounts(event: KeyboardEvent): boolean {
    if (event.isComposing || event.keyCode === 229) return false;
    const target = event.target instanceof Node ? event.target : null;
    return target !== null && (this.editor.view.dom.contains(target) || this.inCard(target));
  }

  private onKeyDown(event: KeyboardEvent): void {
    // Shift as part of a shortcut (Ctrl+Shift+E), or for a capital letter in the middle
    // of typing, is not a request for a card.
    if (event.key === "Shift" && !event.repeat && !event.ctrlKey && !event.metaKey && !event.altKey) {
      if (performance.now() - this.lastTypedAt < TYPING_SHIFT_GRACE_MS) return;
      const p = this.pointer;
      if (p && p.inEditor && this.deps.settings().shiftHover && this.languages().on) this.hoverAt(p.x, p.y, true);
      return;
    }
    if (event.key.length === 1 || event.key === "Backspace" || event.key === "Enter") this.lastTypedAt = performance.now();
    if (!this.eventCounts(event)) return;
    const { word, sentence } = this.view;
    if (event.key === "Escape") {
      if (!this.view.hover && !word && sentence?.status !== "ready") return;
      this.closeHover();
      this.closeWord();
      if (sentence?.status === "ready") this.set({ sentence: { ...sentence, status: "dismissed" } });
      return;
    }
    const candidates = word?.result?.variants ?? [];
    if (word && candidates.length > 0 && (event.key === "ArrowDown" || event.key === "ArrowUp")) {
      const step = event.key === "ArrowDown" ? 1 : -1;
      const count = Math.min(4, candidates.length);
      this.set({ word: { ...word, focused: (word.focused + step + count) % count, moved: true } });
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    if (event.key !== "Enter" || event.shiftKey || event.ctrlKey || event.metaKey || event.altKey) return;
    if (word && candidates.length > 0) {
      event.preventDefault();
      event.stopPropagation();
      const chosen = candidates[word.focused] ?? candidates[0]!;
      if (holds(this.editor, word)) this.replace(word, chosen.text);
      this.closeWord();
      return;
    }
    if (sentence && sentence.status === "ready") {
      event.preventDefault();
      event.stopPropagation();
      const first = sentence.result?.variants[0]?.text;
      if (first && holds(this.editor, sentence)) this.replace(sentence, first);
      this.cancelSentence();
    }
  }

  private onKeyUp(event: KeyboardEvent): void {
    if (event.key === "Shift" && this.view.hover?.instant) this.closeHover();
  }

  /** Puts a candidate in place of a card's range, as the translator's change. */
  replace(range: TextRange, text: string): void {
    if (this.editor.isDestroyed || !this.editor.isEditable) return;
    const tr = this.editor.state.tr.insertText(text, range.from, range.to).setMeta(authorshipMeta("translator"), true);
    this.editor.view.dispatch(tr);
  }

  /** A candidate clicked in a card. */
  choose(card: "hover" | "word" | "sentence", text: string): void {
    const open = this.view[card];
    if (open && holds(this.editor, open)) this.replace(open, text);
    if (card === "hover") this.closeHover();
    else if (card === "word") this.closeWord();
    else this.cancelSentence();
  }

  closeAll(): void {
    this.closeHover();
    this.closeWord();
    this.cancelSentence();
  }
}

/** The browser's translate call for the cards: the shared, cached one. */
export function cardTranslate(queryClient: Parameters<typeof cachedTranslate>[0]) {
  return (request: TranslateRequest) => cachedTranslate(queryClient, request);
}
