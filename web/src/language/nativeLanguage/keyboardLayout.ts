// Follows the writer's keyboard-language switches while they type: how many words they
// finished with the keyboard in their native language and how many in another one,
// and where the current native-language run began. The bilingual tools read it to
// tell a writer who switches layouts from one who never does.
import { Plugin, PluginKey, type EditorState, type Transaction } from "@tiptap/pm/state";
import { ReplaceStep } from "@tiptap/pm/transform";

export interface KeyboardLayoutState {
  /** The normalised keyboard language, or null when unknown. */
  language: string | null;
  /** The keyboard is in the writer's native language. */
  isL1: boolean;
  /** Where the current native-language run began. */
  boundaryPos: number | null;
  l1Words: number;
  otherWords: number;
}

export type KeyboardLayoutMeta = { type: "reset" } | { type: "set"; language: string | null; isL1: boolean };

export const keyboardLayoutKey = new PluginKey<KeyboardLayoutState>("kestroKeyboardLayout");

export const INITIAL_LAYOUT_STATE: KeyboardLayoutState = { language: null, isL1: false, boundaryPos: null, l1Words: 0, otherWords: 0 };

const WORD_END = /^(?:\s|[.,;:!?])$/u;
const LETTER = /\p{L}/u;

/** The transaction is one finished word: a single space or punctuation typed right after a letter. */
function finishesWord(tr: Transaction): boolean {
  if (tr.steps.length !== 1) return false;
  const step = tr.steps[0];
  if (!(step instanceof ReplaceStep)) return false;
  const { from, slice } = step;
  if (slice.size < 1 || slice.size > 2 || from < 1) return false;
  if (!WORD_END.test(slice.content.textBetween(0, slice.content.size))) return false;
  const before = tr.before.textBetween(from - 1, from, "\n", "\n");
  return before.length === 1 && LETTER.test(before);
}

export function nextLayoutState(value: KeyboardLayoutState, tr: Transaction, state: EditorState): KeyboardLayoutState {
  const meta = tr.getMeta(keyboardLayoutKey) as KeyboardLayoutMeta | undefined;
  if (meta?.type === "reset") return { ...INITIAL_LAYOUT_STATE, language: value.language, isL1: value.isL1 };
  let next = value;
  if (tr.docChanged) {
    const boundaryPos = value.boundaryPos === null ? null : tr.mapping.map(value.boundaryPos, -1);
    next = { ...value, boundaryPos };
    if (value.language !== null && finishesWord(tr)) {
      next = value.isL1 ? { ...next, l1Words: next.l1Words + 1 } : { ...next, otherWords: next.otherWords + 1 };
    }
  }
  if (meta?.type === "set" && (meta.language !== next.language || meta.isL1 !== next.isL1)) {
    const boundaryPos = !meta.isL1 ? null : next.isL1 ? next.boundaryPos : state.selection.from;
    next = { ...next, language: meta.language, isL1: meta.isL1, boundaryPos };
  }
  return next;
}

export function keyboardLayoutPlugin(): Plugin<KeyboardLayoutState> {
  return new Plugin<KeyboardLayoutState>({
    key: keyboardLayoutKey,
    state: {
      init: () => INITIAL_LAYOUT_STATE,
      apply: (tr, value, _old, state) => nextLayoutState(value, tr, state),
    },
  });
}

/** The metas the layout understands; neither is an edit the writer could undo. */
export function layoutTransaction(state: EditorState, meta: KeyboardLayoutMeta): Transaction {
  return state.tr.setMeta(keyboardLayoutKey, meta).setMeta("addToHistory", false);
}

export interface LayoutReading {
  /** The writer has finished at least three words in each keyboard language. */
  isSwitcher: boolean;
  /** Where in the caret's block the native-language run starts, when it started in reach. */
  layoutRunStart?: number;
}

export function readLayout(value: KeyboardLayoutState, blockStart: number, caret: number): LayoutReading {
  const reading: LayoutReading = { isSwitcher: value.l1Words >= 3 && value.otherWords >= 3 };
  if (value.isL1 && value.boundaryPos !== null && value.boundaryPos <= caret) {
    reading.layoutRunStart = Math.max(0, value.boundaryPos - blockStart);
  }
  return reading;
}
