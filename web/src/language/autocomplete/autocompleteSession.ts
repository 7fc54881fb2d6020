// The request cycle of inline suggestions for one mounted editor: a pause of 600 ms after
// typing asks the server; every keystroke, caret move or explicit request cancels what
// was pending, and only the newest request may show its answer. "Treat as my language"
// asks at once and says why when there is nothing to ask about.
import type { EditorView } from "@tiptap/pm/view";
import { isApiError } from "../../core/api/apiError.ts";
import type { BilingualDetector, FragmentRun } from "../detector/index.ts";
import { clientHint, isFreshKeyboardHint, type KeyboardHint } from "../nativeLanguage/l1Client.ts";
import type { SuggestionAnswer, SuggestionRequest } from "./autocompleteApi.ts";
import { caretContext, nativeRunAt } from "./caretContext.ts";
import { clearGhost, showGhost } from "./ghostPlugin.ts";

export const IDLE_MS = 600;
export const KEYBOARD_REREAD_MS = 1000;

export interface SessionSettings {
  /** Server switch and writer switch on, and the document language known. */
  enabled: boolean;
  documentId: string;
  language: string | null;
  citeLibrary: boolean;
  l1: string | null;
  keyboardLanguage: string | null;
}

export type NoticeKey =
  | "treat_as_l1_unavailable"
  | "treat_as_l1_quote"
  | "treat_as_l1_references"
  | "treat_as_l1_same_language"
  | "treat_as_l1_code"
  | "treat_as_l1_empty"
  | "treat_as_l1_not_bilingual"
  | "treat_as_l1_off"
  | "quota_notice";

export interface SessionDeps {
  view(): EditorView | null;
  settings(): SessionSettings;
  /** The document's title and brief, as the request's `docMeta`. */
  docMeta(documentId: string): string | null;
  loadDetector(): Promise<BilingualDetector>;
  request(body: SuggestionRequest, signal: AbortSignal): Promise<SuggestionAnswer>;
  /** The shell's keyboard language; absent outside the desktop shell. */
  readKeyboard?: () => Promise<string | null>;
  desktop: boolean;
  userAgent: string;
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  notice(key: NoticeKey): void;
  openUpgrade(): void;
  track(name: string, properties: Record<string, unknown>): void;
  /** Says the bilingual suggestion aloud for screen readers. */
  announce(fromLanguage: string, toLanguage: string): void;
  setGenerating(on: boolean): void;
}

/** Whether requests carry the fragment's language, confidence and evidence: the server says so. */
const hints = { on: false };
export function nativeHintsOn(): boolean {
  return hints.on;
}
export function setNativeHints(on: boolean): void {
  hints.on = on;
}

const REASON_NOTICE = {
  quote: "treat_as_l1_quote",
  references: "treat_as_l1_references",
  same_language: "treat_as_l1_same_language",
  code: "treat_as_l1_code",
  none: "treat_as_l1_empty",
} as const satisfies Record<string, NoticeKey>;

export class AutocompleteSession {
  private generation = 0;
  private timer: unknown = null;
  private abort: AbortController | null = null;
  private keyboardHint: KeyboardHint | null = null;
  private lastKeyboardRead = -Infinity;
  private quotaTold = false;

  constructor(private readonly deps: SessionDeps) {}

  /** Stops whatever is pending or in flight; a newer answer is all that may show. */
  cancel(): void {
    this.generation += 1;
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.timer = null;
    this.abort?.abort();
    this.abort = null;
    this.deps.setGenerating(false);
  }

  /** Typing: wait for a pause, then ask. */
  onDocumentChange(): void {
    this.rereadKeyboard();
    this.cancel();
    if (!this.available()) return;
    const generation = this.generation;
    this.timer = this.deps.setTimer(() => {
      this.timer = null;
      if (generation === this.generation) void this.send(false);
    }, IDLE_MS);
  }

  onSelectionChange(): void {
    this.cancel();
  }

  onKeyboardLanguage(language: string | null): void {
    if (language) this.keyboardHint = { language, at: this.deps.now() };
  }

  /** Suggestions went off or the editor became read-only. */
  onDisabled(): void {
    this.cancel();
    const view = this.deps.view();
    if (view) clearGhost(view);
  }

  treatAsMyLanguage(): void {
    if (!this.available()) {
      this.deps.notice("treat_as_l1_off");
      return;
    }
    this.cancel();
    void this.send(true);
  }

  dispose(): void {
    this.cancel();
  }

  private available(): boolean {
    const view = this.deps.view();
    return view !== null && view.editable && this.deps.settings().enabled;
  }

  private rereadKeyboard(): void {
    if (!this.deps.desktop || !this.deps.readKeyboard) return;
    const now = this.deps.now();
    if (now - this.lastKeyboardRead < KEYBOARD_REREAD_MS) return;
    this.lastKeyboardRead = now;
    void this.deps
      .readKeyboard()
      .then((language) => this.onKeyboardLanguage(language))
      .catch(() => {});
  }

  private async send(explicit: boolean): Promise<void> {
    const view = this.deps.view();
    if (!view) return;
    const context = caretContext(view.state, explicit);
    if (!context) {
      if (explicit) this.deps.notice("treat_as_l1_unavailable");
      return;
    }
    const generation = ++this.generation;
    const abort = new AbortController();
    this.abort = abort;
    this.deps.setGenerating(true);
    try {
      const settings = this.deps.settings();
      const detector = await this.deps.loadDetector();
      if (generation !== this.generation || view.isDestroyed) return;
      const keyboard = isFreshKeyboardHint(this.keyboardHint, this.deps.now()) ? this.keyboardHint!.language : settings.keyboardLanguage;
      const native = nativeRunAt(view, detector, context, {
        l1: settings.l1,
        docLanguage: settings.language ?? "",
        keyboardLanguage: keyboard,
        explicit,
      });
      if (explicit && native.run === null) {
        this.deps.notice(REASON_NOTICE[native.reason]);
        return;
      }
      const run = native.run;
      const withFields = explicit || hints.on;
      const body = this.requestBody(settings, context, run, withFields ? keyboard : undefined);
      let answer: SuggestionAnswer;
      try {
        answer = await this.deps.request(body, abort.signal);
      } catch (error) {
        if (!(withFields && run && isApiError(error) && error.status === 400)) throw error;
        // This server does not take the native-language fields: stop sending them.
        hints.on = false;
        if (!explicit) return;
        answer = await this.deps.request(this.requestBody(settings, context, run, undefined, true), abort.signal);
      }
      if (answer.l1Hints) hints.on = true;
      if (abort.signal.aborted || generation !== this.generation) return;
      if (answer.reason === "quota") {
        if (!this.quotaTold) {
          this.quotaTold = true;
          if (answer.upgradeOffer) this.deps.openUpgrade();
          else this.deps.notice("quota_notice");
        }
        return;
      }
      if (explicit && !answer.replacesTail) {
        this.deps.notice("treat_as_l1_not_bilingual");
        return;
      }
      const { selection } = view.state;
      if (answer.suggestion === "" || view.isDestroyed || !selection.empty || selection.from !== context.caret) return;
      let text = answer.suggestion;
      let cites = answer.citations;
      let replaceFrom: number | null = null;
      if (answer.replacesTail && run) {
        replaceFrom = run.from;
        const trimmed = text.replace(/^\s+/u, "");
        const before = replaceFrom > 0 ? view.state.doc.textBetween(replaceFrom - 1, replaceFrom, "\n", "\uFFFC") : "\n";
        const lead = /\s/u.test(before) || before === "" ? "" : " ";
        const shift = lead.length - (text.length - trimmed.length);
        text = lead + trimmed;
        cites = cites.map((cite) => ({ ...cite, start: cite.start + shift, end: cite.end + shift })).filter((cite) => cite.start >= 0);
      }
      showGhost(view, { text, from: context.caret, requestId: generation, cites, replaceFrom });
      if (replaceFrom !== null && run) this.deps.announce(run.language, settings.language ?? "en");
      this.deps.track("autocomplete.shown", {
        documentId: settings.documentId,
        chars: text.length,
        cached: answer.cached,
        bilingual: run !== null,
        explicit,
        replaces: replaceFrom !== null,
        cites: cites.length,
      });
    } catch {
      // A failed suggestion simply does not appear.
    } finally {
      if (generation === this.generation) {
        this.deps.setGenerating(false);
        if (this.abort === abort) this.abort = null;
      }
    }
  }

  private requestBody(
    settings: SessionSettings,
    context: { prefix: string; suffix: string },
    run: (FragmentRun & { from: number }) | null,
    keyboard: string | null | undefined,
    plain = false,
  ): SuggestionRequest {
    const body: SuggestionRequest = {
      documentId: settings.documentId,
      prefix: context.prefix,
      suffix: context.suffix,
      mode: run ? "bilingual" : "continue",
      cite: settings.citeLibrary ? "library" : "off",
    };
    if (settings.language) body.language = settings.language;
    const docMeta = this.deps.docMeta(settings.documentId);
    if (docMeta) body.docMeta = docMeta;
    if (run) {
      body.fragment = run.text.trim();
      if (!plain && keyboard !== undefined) {
        body.fragmentLanguage = run.language;
        body.fragmentConfidence = run.confidence;
        body.fragmentEvidence = run.evidence;
        const hint = clientHint(keyboard, { desktop: this.deps.desktop, userAgent: this.deps.userAgent });
        if (hint) body.client_hint = hint;
      }
    }
    return body;
  }
}
