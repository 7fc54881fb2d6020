// What a suggestion request says about the caret: the text before and after it, and
// whether asking makes sense at all (a caret inside a word, before more text on the
// line, in code or a table, or next to right-to-left text does not).
import type { EditorState } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import type { BilingualDetector, DetectInput, FragmentRun, NoRunReason } from "../detector/index.ts";
import { keyboardLayoutKey, readLayout } from "../nativeLanguage/keyboardLayout.ts";

export const PREFIX_CHARS = 4000;
export const SUFFIX_CHARS = 600;
export const MIN_PREFIX = 24;
const RTL_CHECK_CHARS = 200;
const MIN_CONFIDENCE = 0.8;

const RTL = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff]/u;
const WORD_BOUNDARY_END = /[\s.,;:!?)"'\]}]$/u;
const SENTENCE_END = /[.!?]/u;
const NO_SUGGESTIONS_INSIDE = new Set(["code", "codeBlock", "table", "tableRow", "tableCell", "tableHeader"]);

export interface CaretContext {
  caret: number;
  prefix: string;
  suffix: string;
}

/** The sentence-bounded text after the caret: all of it when the document ends soon. */
export function suffixAt(state: EditorState, caret: number): string {
  const docEnd = state.doc.content.size;
  const end = Math.min(docEnd, caret + SUFFIX_CHARS);
  const slice = state.doc.textBetween(caret, end, "\n", " ");
  if (end >= docEnd) return slice;
  let last = -1;
  for (let i = slice.length - 1; i >= 0; i -= 1) {
    if (SENTENCE_END.test(slice[i]!)) {
      last = i;
      break;
    }
  }
  return last === -1 ? "" : slice.slice(0, last + 1);
}

export function caretContext(state: EditorState, explicit: boolean): CaretContext | null {
  const { selection } = state;
  if (!selection.empty) return null;
  const $caret = selection.$from;
  for (let depth = $caret.depth; depth > 0; depth -= 1) if (NO_SUGGESTIONS_INSIDE.has($caret.node(depth).type.name)) return null;
  if ($caret.marks().some((mark) => mark.type.name === "code")) return null;
  const caret = selection.from;
  const prefix = state.doc.textBetween(Math.max(0, caret - PREFIX_CHARS), caret, "\n", " ").slice(-PREFIX_CHARS);
  const suffix = suffixAt(state, caret);
  if (prefix.trim().length < MIN_PREFIX) return null;
  if (!explicit && !WORD_BOUNDARY_END.test(prefix)) return null;
  const firstLine = suffix.split("\n", 1)[0] ?? "";
  if (firstLine.trim() !== "") return null;
  if (RTL.test(prefix.slice(-RTL_CHECK_CHARS))) return null;
  return { caret, prefix, suffix };
}

export interface RunSignals {
  l1: string | null;
  docLanguage: string;
  keyboardLanguage: string | null;
  explicit: boolean;
}

export type NativeRun = { run: FragmentRun & { from: number } } | { run: null; reason: NoRunReason };

/** The native-language run before the caret, in document positions; or why there is none. */
export function nativeRunAt(view: EditorView, detector: BilingualDetector, context: CaretContext, signals: RunSignals): NativeRun {
  const { state } = view;
  const $caret = state.doc.resolve(context.caret);
  if (!$caret.parent.isTextblock) return { run: null, reason: "none" };
  const blockStart = $caret.start();
  const blockText = $caret.parent.textBetween(0, $caret.parentOffset, undefined, "\uFFFC");
  const marks = state.storedMarks ?? $caret.marks();
  const layout = keyboardLayoutKey.getState(state);
  const reading = layout ? readLayout(layout, blockStart, context.caret) : { isSwitcher: false };
  const input: DetectInput = {
    textBeforeCaret: blockText,
    l1: signals.l1,
    docLanguage: signals.docLanguage,
    explicit: signals.explicit,
    keyboardLanguage: signals.keyboardLanguage,
    allowRtl: false,
    isSwitcher: reading.isSwitcher,
    ...(reading.layoutRunStart === undefined ? {} : { layoutRunStart: reading.layoutRunStart }),
    context: {
      composing: view.composing,
      inCode: marks.some((mark) => mark.type.name === "code"),
      inLink: marks.some((mark) => mark.type.name === "link"),
    },
  };
  // References and open quotations are judged over everything before the caret.
  const quiet = detector.quietContext(context.prefix);
  if (quiet) return { run: null, reason: quiet };
  const run = detector.detectFragment(input);
  if (!run) return { run: null, reason: detector.noRunReason(input) };
  if (!signals.explicit && run.confidence < MIN_CONFIDENCE) return { run: null, reason: "none" };
  if (run.text.includes("\uFFFC") || run.text.includes("\n")) return { run: null, reason: "none" };
  const from = blockStart + run.start;
  if (state.doc.textBetween(from, blockStart + run.end, "\n", "\uFFFC") !== run.text) return { run: null, reason: "none" };
  return { run: { ...run, from } };
}
