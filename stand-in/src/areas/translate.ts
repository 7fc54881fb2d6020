// POST "/v1/translate" and the writer's glossary. Answers come from the scripted
// dictionary (Spanish, Russian, Ukrainian and German to and from English) and the
// overlay's scripted phrases; any other pair answers one variant that says so plainly.
// The reverse check translates the answer back; the answer flags say what really
// happened (a repeated request is "from cache", a glossary term is a "glossary hit").
// Errors carry both the overlay's top-level `code`/`message` and the web's nested form.
import crypto from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate, findUserByEmail, type Profile } from "./identity.ts";
import { spendQuota } from "./billing.ts";
import { addGlossaryTermToVocabulary } from "./vocabulary.ts";
import { TRANSLATIONS } from "./overlayPhrases.ts";
import { detectLanguage, hasDictionary, normalizedKey, translateText, wordCandidates } from "./dictionary.ts";

export interface GlossaryEntry {
  id: string;
  sourceText: string;
  sourceLang: string;
  preferredTranslation: string;
  targetLang: string;
  context: string | null;
  variants?: unknown[];
}

interface TranslateState {
  glossary: Map<string, GlossaryEntry[]>;
  /** Requests answered before, per user: a repeat is served "from cache". */
  answered: Set<string>;
}

const TEXT_LIMIT = 10_000;
const REQUEST_TYPES = new Set(["word", "phrase", "sentence", "selection"]);
const LANGUAGE = /^[a-z]{2,3}$/;

function fail(ctx: Ctx, status: number, code: string, message: string): void {
  ctx.send(status, { code, message, error: { code, message } });
}

function record(body: unknown): Record<string, unknown> {
  return body && typeof body === "object" && !Array.isArray(body) ? (body as Record<string, unknown>) : {};
}

function str(body: Record<string, unknown>, key: string): string | undefined {
  const v = body[key];
  return typeof v === "string" ? v : undefined;
}

const normalizedTerm = (text: string) => text.trim().toLowerCase();
/** Only the words: a back translation that differs in commas or an emoji still matches. */
const lettersOf = (text: string) => normalizedKey(text.replace(/[^\p{L}\p{N}\s'’]+/gu, " "));

interface Variant {
  text: string;
  prefixWord?: string;
  synonyms: string[];
  posTag?: string;
  register: string;
  confidence: number;
  example?: string;
}

function translateOnce(text: string, source: string, target: string): string | null {
  const phrase = TRANSLATIONS[normalizedKey(text)]?.[target];
  if (phrase) return phrase;
  if (source === target) return text;
  return hasDictionary(source, target) ? translateText(text, source, target) : null;
}

export function registerTranslate(app: StandIn): void {
  const state = (): TranslateState =>
    app.store<TranslateState>("translate", () => ({ glossary: new Map(), answered: new Set() }), { keep: true });
  const glossaryOf = (userId: string): GlossaryEntry[] => {
    let list = state().glossary.get(userId);
    if (!list) state().glossary.set(userId, (list = []));
    return list;
  };
  const authed = (ctx: Ctx): Profile | null => authenticate(ctx)?.profile ?? null;

  app.route("POST", "/v1/translate", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    const started = Date.now();
    const body = record(ctx.body);
    const text = str(body, "text");
    const target = str(body, "target_language")?.toLowerCase();
    const requestType = str(body, "request_type");
    if (!text || !target || !requestType) {
      return fail(ctx, 400, "VALIDATION_ERROR", "text, target_language and request_type are required.");
    }
    if (!REQUEST_TYPES.has(requestType) || !LANGUAGE.test(target)) {
      return fail(ctx, 400, "VALIDATION_ERROR", "request_type or target_language is not valid.");
    }
    if (text.length > TEXT_LIMIT) return fail(ctx, 413, "TEXT_TOO_LONG", "Translation works up to 10,000 characters.");
    const givenSource = str(body, "source_language")?.toLowerCase();
    if (givenSource !== undefined && givenSource !== "auto" && !LANGUAGE.test(givenSource)) {
      return fail(ctx, 400, "VALIDATION_ERROR", "source_language is not valid.");
    }
    const words = text.trim().split(/\s+/).filter(Boolean).length;
    if (!spendQuota(app, user, "translate", words)) return fail(ctx, 402, "quota_exceeded", "Translation quota exceeded.");

    const detected = detectLanguage(text);
    const source = givenSource && givenSource !== "auto" ? givenSource : detected === "und" ? "en" : detected;
    const wanted = Math.max(1, Math.min(20, typeof body.variants === "number" ? Math.floor(body.variants) : 1));
    const cacheKey = `${user.id}\n${JSON.stringify([text, source, target, requestType, wanted, str(body, "context") ?? ""])}`;
    const fromCache = state().answered.has(cacheKey);
    state().answered.add(cacheKey);

    const term = glossaryOf(user.id).find(
      (e) => normalizedTerm(e.sourceText) === normalizedTerm(text) && e.sourceLang === source && e.targetLang === target,
    );
    let variants: Variant[];
    const single = translateOnce(text, source, target);
    if (single === null && !term) {
      variants = [{ text: `No stand-in dictionary for ${source} → ${target}`, synonyms: [], register: "neutral", confidence: 0 }];
    } else if (requestType === "word") {
      const candidates = [...new Set([...(term ? [term.preferredTranslation] : []), ...wordCandidates(text, source, target)])];
      if (candidates.length === 0 && single !== null) candidates.push(single);
      variants = candidates.slice(0, wanted).map((candidate, i) => {
        const article = target === "en" && /^[a-z]/.test(candidate) && !candidate.startsWith("to ") ? (/^[aeiou]/.test(candidate) ? "an" : "a") : undefined;
        return {
          text: candidate,
          ...(article && i === 0 ? { prefixWord: article } : {}),
          synonyms: candidates.filter((c) => c !== candidate).slice(0, 3),
          posTag: candidate.startsWith("to ") ? "verb" : "noun",
          register: "neutral",
          confidence: Math.max(0.5, 0.95 - i * 0.1),
          example: `${text.trim()} — ${candidate}`,
        };
      });
    } else {
      variants = [{ text: term ? term.preferredTranslation : single!, synonyms: [], register: "neutral", confidence: 0.9 }];
    }

    let reverseCheck: { translation_back: string; matches: boolean; warning: string | null } | undefined;
    if (body.include_reverse_check === true && variants[0] && variants[0].confidence > 0) {
      const back = translateOnce(variants[0].text, target, source) ?? "";
      const matches = lettersOf(back) === lettersOf(text);
      reverseCheck = { translation_back: back, matches, warning: matches ? null : "The back translation differs from the original." };
    }
    ctx.ok(
      {
        source_text: text,
        detected_language: detected,
        request_type: requestType,
        variants,
        ...(reverseCheck ? { reverse_check: reverseCheck } : {}),
        from_cache: fromCache,
        from_memory: false,
        glossary_hit: Boolean(term),
        model_used: "stand-in-dictionary",
      },
      { provider: "stand-in", latency_ms: Date.now() - started },
    );
  });

  app.route("GET", "/v1/translate/glossary", (ctx) => {
    const user = authed(ctx);
    if (user) ctx.ok({ entries: glossaryOf(user.id) });
  });

  app.route("POST", "/v1/translate/glossary", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    const body = record(ctx.body);
    const sourceText = str(body, "sourceText")?.trim();
    const preferredTranslation = str(body, "preferredTranslation")?.trim();
    const sourceLang = str(body, "sourceLang")?.toLowerCase();
    const targetLang = str(body, "targetLang")?.toLowerCase();
    if (!sourceText || !preferredTranslation || !sourceLang || !targetLang || sourceText.length > 200 || preferredTranslation.length > 500) {
      return fail(ctx, 400, "VALIDATION_ERROR", "sourceText, preferredTranslation, sourceLang and targetLang are required.");
    }
    if (!LANGUAGE.test(sourceLang) || !LANGUAGE.test(targetLang)) return fail(ctx, 400, "VALIDATION_ERROR", "Language codes are not valid.");
    const list = glossaryOf(user.id);
    const duplicate = list.some(
      (e) => normalizedTerm(e.sourceText) === normalizedTerm(sourceText) && e.sourceLang === sourceLang && e.targetLang === targetLang,
    );
    if (duplicate) return fail(ctx, 409, "GLOSSARY_DUPLICATE", "This term is already in your glossary.");
    const entry: GlossaryEntry = {
      id: `g_${crypto.randomBytes(6).toString("hex")}`,
      sourceText,
      sourceLang,
      preferredTranslation,
      targetLang,
      context: str(body, "context") ?? null,
      ...(Array.isArray(body.variants) ? { variants: body.variants.slice(0, 20) } : {}),
    };
    list.push(entry);
    addGlossaryTermToVocabulary(app, user.id, { sourceText, sourceLang, targetLang, translation: preferredTranslation });
    ctx.ok({ entry }, undefined, 201);
  });

  // The router has already decoded the id: an id holding "/" or "?" arrives whole.
  app.route("DELETE", "/v1/translate/glossary/:id", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    const list = glossaryOf(user.id);
    const index = list.findIndex((e) => e.id === ctx.params.id);
    if (index < 0) return fail(ctx, 404, "NOT_FOUND", "No such glossary term.");
    list.splice(index, 1);
    ctx.ok({ deleted: true });
  });

  // Tests: put an entry with a chosen id into a writer's glossary.
  app.route("POST", "/__control/translate/glossary", (ctx) => {
    const body = record(ctx.body);
    const user = typeof body.email === "string" ? findUserByEmail(app, body.email) : null;
    const entry = record(body.entry) as Partial<GlossaryEntry>;
    if (!user || typeof entry.id !== "string" || typeof entry.sourceText !== "string" || typeof entry.preferredTranslation !== "string") {
      return ctx.send(400, { error: "the e-mail of a known user and an entry with id, sourceText and preferredTranslation are required" });
    }
    glossaryOf(user.profile.id).push({ sourceLang: "es", targetLang: "en", context: null, ...entry } as GlossaryEntry);
    ctx.send(200, { ok: true });
  });
}
