// The vocabulary deck: words a writer saves (from the editor, the translate tools or
// the overlay app) become practice cards on a simple schedule. Errors carry both the
// top-level `code` the overlay reads and the nested `{error}` the web reads.
import crypto from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";

export interface VocabCard {
  id: string;
  userId: string;
  sourceText: string;
  sourceLang: string;
  targetLang: string;
  primaryTranslation: string | null;
  srsState: "new" | "learning" | "review" | "mastered";
  lookupCount: number;
  firstSeenAt: string;
  nextReviewAt: string | null;
  recallTarget: string | null;
  recallTargetLang: string | null;
  contextText: string | null;
  /** Saved on purpose (Learn, the overlay's save), not only looked up. */
  saved: boolean;
  /** Days between reviews; grows with Good and Easy. */
  intervalDays: number;
  origin: string;
}

interface VocabState {
  cards: VocabCard[];
}

const TEXT_LIMIT = 1000;
const CONTEXT_LIMIT = 2000;
const MAX_RECALL_WORDS = 6;

function fail(ctx: Ctx, status: number, code: string, message: string): void {
  ctx.send(status, { code, message, error: { code, message } });
}

function record(body: unknown): Record<string, unknown> {
  return body && typeof body === "object" && !Array.isArray(body) ? (body as Record<string, unknown>) : {};
}

function str(body: Record<string, unknown>, key: string): string | undefined {
  const v = body[key];
  return typeof v === "string" && v.trim() !== "" ? v.trim() : undefined;
}

/**
 * How answers and saved texts compare: NFC, straight quotes, no trailing punctuation,
 * single spaces, lower case in the language's locale, English without diacritics.
 */
export function normaliseAnswer(text: string, lang = "en"): string {
  let out = text
    .normalize("NFC")
    .replace(/[‘’‚‛]/g, "'")
    .replace(/[“”„‟]/g, '"')
    .trim()
    .replace(/[\s.,!?;:。，！？；：、．]+$/u, "")
    .replace(/\s+/g, " ");
  if (lang === "ro") out = out.replace(/ş/g, "ș").replace(/Ş/g, "Ș").replace(/ţ/g, "ț").replace(/Ţ/g, "Ț");
  try {
    out = out.toLocaleLowerCase(lang);
  } catch {
    out = out.toLowerCase();
  }
  if (lang === "en") out = out.normalize("NFD").replace(/\p{M}/gu, "").normalize("NFC");
  return out;
}

export function publicCard(card: VocabCard): Omit<VocabCard, "userId" | "intervalDays" | "saved" | "origin"> {
  const { userId: _u, intervalDays: _i, saved: _s, origin: _o, ...rest } = card;
  return rest;
}

export function registerVocabulary(app: StandIn): void {
  const state = (): VocabState => app.store<VocabState>("vocabulary", () => ({ cards: [] }), { keep: true });
  const deck = (userId: string): VocabCard[] => state().cards.filter((c) => c.userId === userId);

  app.route("POST", "/v1/me/vocab/save", (ctx) => {
    const user = authenticate(ctx)?.profile;
    if (!user) return;
    const body = record(ctx.body);
    const sourceText = str(body, "sourceText");
    const sourceLang = str(body, "sourceLang");
    const targetLang = str(body, "targetLang");
    if (!sourceText || !sourceLang || !targetLang) {
      return fail(ctx, 400, "VALIDATION_ERROR", "sourceText, sourceLang and targetLang are required.");
    }
    if (sourceText.length > TEXT_LIMIT) return fail(ctx, 400, "VALIDATION_ERROR", `sourceText is longer than ${TEXT_LIMIT} characters.`);
    const translation = str(body, "translation")?.slice(0, TEXT_LIMIT) ?? null;
    const contextText = str(body, "contextText")?.slice(0, CONTEXT_LIMIT) ?? null;
    const recallTarget = str(body, "recallTarget");
    if (recallTarget !== undefined) {
      const normal = normaliseAnswer(recallTarget, targetLang);
      if (!normal || recallTarget.length > TEXT_LIMIT || !/\p{L}/u.test(normal)) {
        return fail(ctx, 400, "RECALL_TARGET_INVALID", "The recall target is not a word or phrase.");
      }
    }
    const now = new Date().toISOString();
    let card = deck(user.id).find(
      (c) => c.sourceLang === sourceLang && c.targetLang === targetLang && normaliseAnswer(c.sourceText, sourceLang) === normaliseAnswer(sourceText, sourceLang),
    );
    if (card) {
      card.lookupCount += 1;
      card.primaryTranslation ??= translation;
      card.contextText ??= contextText;
      if (!card.saved || card.nextReviewAt === null) card.nextReviewAt = now;
      card.saved = true;
    } else {
      card = {
        id: `v_${crypto.randomBytes(6).toString("hex")}`,
        userId: user.id,
        sourceText,
        sourceLang,
        targetLang,
        primaryTranslation: translation,
        srsState: "new",
        lookupCount: 1,
        firstSeenAt: now,
        nextReviewAt: now,
        recallTarget: null,
        recallTargetLang: null,
        contextText,
        saved: true,
        intervalDays: 0,
        origin: str(body, "origin") ?? "unknown",
      };
      state().cards.push(card);
    }
    let recallTargetStatus: string;
    if (recallTarget === undefined) recallTargetStatus = "not_requested";
    else if (card.recallTarget) recallTargetStatus = "already_set";
    else if (recallTarget.split(/\s+/).length > MAX_RECALL_WORDS) recallTargetStatus = "unusable";
    else if (!translation && !(contextText && contextText.toLowerCase().includes(recallTarget.toLowerCase()))) {
      // Nothing to prompt with: neither a translation to show nor a sentence to mask.
      recallTargetStatus = "unverified";
    } else {
      recallTargetStatus = "accepted";
      card.recallTarget = recallTarget;
      card.recallTargetLang = normaliseAnswer(recallTarget, sourceLang) === normaliseAnswer(sourceText, sourceLang) ? sourceLang : targetLang;
    }
    ctx.ok({ ...publicCard(card), recallTargetStatus });
  });
}
