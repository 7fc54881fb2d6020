// The vocabulary trainer's rules as pure functions: what may be learnt, how a Learn
// request is built from the text's direction and any translation already at hand,
// how answers are normalised, the cloze mask, the due badge, session filling and the
// "back tomorrow" count.
import type { RecallTargetStatus, VocabItem, VocabSaveRequest } from "./vocabularyClient.ts";
import { saveMode } from "./vocabularyClient.ts";

export const CLOZE_MASK = "_____";
export const SESSION_SIZE = 20;
export const MAX_TYPED_DURATION_MS = 600_000;
const MAX_LEARN_CHARS = 80;
const MAX_LEARN_WORDS = 6;
const MAX_CONTEXT_CHARS = 2000;
const MAX_TRANSLATION_CHARS = 1000;

/** A selection the Learn action takes: one line, some letters, at most 80 characters and six words. */
export function isLearnable(text: string): boolean {
  const trimmed = text.trim();
  return (
    trimmed !== "" &&
    trimmed.length <= MAX_LEARN_CHARS &&
    !/[\r\n\u2028\u2029]/u.test(trimmed) &&
    /\p{L}/u.test(trimmed) &&
    trimmed.split(/\s+/u).length <= MAX_LEARN_WORDS
  );
}

/**
 * How texts compare: NFC, straight quotes, no trailing whitespace or sentence punctuation
 * (full-width and ideographic forms too), single spaces, Romanian comma letters, lower case
 * in the language's locale, and English without diacritics.
 */
export function normaliseText(text: string, lang: string): string {
  let out = text
    .normalize("NFC")
    .replace(/[\u2018\u2019\u201a\u201b]/gu, "'")
    .replace(/[\u201c\u201d\u201e\u201f]/gu, '"')
    .trim()
    .replace(/[\s.,!?;:\uff0e\uff0c\uff01\uff1f\uff1b\uff1a\u3002\u3001]+$/u, "")
    .replace(/\s+/gu, " ");
  if (lang === "ro") out = out.replace(/\u015f/gu, "\u0219").replace(/\u015e/gu, "\u0218").replace(/\u0163/gu, "\u021b").replace(/\u0162/gu, "\u021a");
  try {
    out = out.toLocaleLowerCase(lang || undefined);
  } catch {
    out = out.toLowerCase();
  }
  if (lang === "en") out = out.normalize("NFD").replace(/\p{M}/gu, "").normalize("NFC");
  return out;
}

const sameText = (a: string, b: string) => a.toLocaleLowerCase() === b.toLocaleLowerCase();

/** A known translation the request may carry as its recall target, or null. */
function usableTranslation(translation: string | null, text: string, lang: string): string | null {
  if (translation === null) return null;
  const collapsed = translation.replace(/\s+/gu, " ").trim();
  if (collapsed.length < 1 || collapsed.length > MAX_TRANSLATION_CHARS) return null;
  if (normaliseText(collapsed, lang) === "" || sameText(collapsed, text)) return null;
  return collapsed;
}

export interface LearnInput {
  text: string;
  native: string;
  target: string;
  /** Which of the two languages the text reads as, by the lexicon; null when it cannot tell. */
  textLanguage: "native" | "target" | null;
  /** The first variant of a translation already fetched for exactly this text into `lang`. */
  knownTranslation: (lang: string) => string | null;
  contextText?: string;
  documentId?: string | null;
}

export interface LearnRequest {
  request: VocabSaveRequest;
  /** Whether the writer will be able to type this card (it carries a recall target). */
  hasTarget: boolean;
}

export function buildLearnRequest(input: LearnInput): LearnRequest {
  const text = input.text.trim();
  const base: Omit<VocabSaveRequest, "sourceLang" | "targetLang"> = {
    sourceText: text,
    origin: "editor_learn",
    mode: saveMode(text),
    ...(input.contextText ? { contextText: input.contextText.trim().slice(0, MAX_CONTEXT_CHARS) } : {}),
    ...(input.documentId ? { documentId: input.documentId } : {}),
  };
  const { native, target } = input;
  const intoTarget = { ...base, sourceLang: target, targetLang: native };
  if (native === target) return { request: intoTarget, hasTarget: false };
  if (input.textLanguage === null) {
    const known = input.knownTranslation(native);
    return { request: { ...intoTarget, ...(known ? { translation: known } : {}) }, hasTarget: false };
  }
  if (input.textLanguage === "target") {
    const known = input.knownTranslation(native);
    const translation = known && !sameText(known, text) ? { translation: known } : {};
    return { request: { ...intoTarget, recallTarget: text, ...translation }, hasTarget: true };
  }
  const usable = usableTranslation(input.knownTranslation(target), text, target);
  const request: VocabSaveRequest = { ...base, sourceLang: native, targetLang: target, ...(usable ? { translation: usable, recallTarget: usable } : {}) };
  return { request, hasTarget: usable !== null };
}

/** The Learn toast's title and description keys, and whether it offers Undo. */
export function learnToast(item: Pick<VocabItem, "lookupCount" | "recallTarget"> & { recallTargetStatus?: RecallTargetStatus | null | undefined }, hadTarget: boolean) {
  const fresh = item.lookupCount === 1;
  let description: string | null = null;
  const status = item.recallTargetStatus ?? "not_requested";
  if (status === "unverified" || status === "unusable" || (status === "not_requested" && hadTarget)) description = "learn.saved_self_check";
  else if (status === "not_requested" && !item.recallTarget) description = "learn.added_self_only";
  return { title: fresh ? "learn.added" : "learn.added_existing", description, undo: fresh };
}

const CJK = /[\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uac00-\ud7af\u1100-\u11ff]/u;
const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/**
 * The sentence with every occurrence of the answer masked. The answer is matched as text,
 * never as a pattern; whitespace inside it matches any whitespace; outside kana, CJK and
 * Hangul it must stand on its own, not glued to letters, marks or digits.
 */
export function clozeMask(context: string, target: string): string {
  const parts = target.trim().split(/\s+/u).filter(Boolean);
  if (parts.length === 0) return context;
  const body = parts.map(escapeRegExp).join("\\s+");
  const pattern = CJK.test(target) ? body : `(?<![\\p{L}\\p{M}\\p{N}])${body}(?![\\p{L}\\p{M}\\p{N}])`;
  return context.replace(new RegExp(pattern, "giu"), CLOZE_MASK);
}

export interface Prompt {
  hint: string | null;
  /** The context sentence with the answer masked, when the mask changed it. */
  maskedContext: string | null;
}

/** What a typed card shows; null when it has no answer to type or nothing to prompt with. */
export function promptOf(card: VocabItem): Prompt | null {
  if (!card.recallTarget) return null;
  const translation = card.primaryTranslation && !sameText(card.primaryTranslation, card.sourceText) ? card.primaryTranslation : null;
  const hint = card.recallTargetLang === card.sourceLang ? translation : card.sourceText;
  const masked = card.contextText ? clozeMask(card.contextText, card.recallTarget) : null;
  const maskedContext = masked !== null && masked !== card.contextText ? masked : null;
  if (!hint && !maskedContext) return null;
  return { hint, maskedContext };
}

/** The translation shown on a card: null when it is missing or only repeats the word. */
export function shownTranslation(card: Pick<VocabItem, "primaryTranslation" | "sourceText">): string | null {
  const tr = card.primaryTranslation;
  return tr && !sameText(tr, card.sourceText) ? tr : null;
}

/** The rail's due count: nothing for none, the number up to 99, then "99+". */
export function dueBadgeText(total: number): string | null {
  if (!Number.isFinite(total) || total <= 0) return null;
  return total > 99 ? "99+" : String(Math.floor(total));
}

/** The typed cards first, then due saved cards not among them (self-check), up to a session's size. */
export function fillSession(typed: readonly VocabItem[], saved: readonly VocabItem[], size = SESSION_SIZE): VocabItem[] {
  const seen = new Set<string>();
  const out: VocabItem[] = [];
  for (const card of [...typed, ...saved]) {
    if (out.length >= size) break;
    if (seen.has(card.id)) continue;
    seen.add(card.id);
    out.push(card);
  }
  return out;
}

/** The last millisecond of the next local calendar day, whatever the clock change in between. */
export function endOfTomorrow(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 23, 59, 59, 999);
}

/** How many answered cards come back by the end of tomorrow. */
export function backTomorrowCount(nextReviews: ReadonlyArray<string | null>, now: Date): number {
  const limit = endOfTomorrow(now).getTime();
  return nextReviews.filter((at) => at !== null && Date.parse(at) <= limit).length;
}

/** A review's duration from the monotonic clock, clamped to 0..10 minutes. */
export function clampDuration(ms: number): number {
  if (!Number.isFinite(ms)) return 0;
  return Math.min(MAX_TYPED_DURATION_MS, Math.max(0, Math.round(ms)));
}
