// The vocabulary deck: words a writer saves (from the editor, the translate tools or
// the overlay app) become practice cards on a simple schedule. Errors carry both the
// top-level `code` the overlay reads and the nested `{error}` the web reads.
import crypto from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate, DEMO_USER, findUserByEmail } from "./identity.ts";
import { fail, record } from "./writingServiceWire.ts";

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
  /** Users whose starting deck was laid out (the demo user's on first use). */
  seeded: string[];
}

const MINUTE = 60_000;
const DAY = 86_400_000;
const DEFAULT_DUE_LIMIT = 20;
const MAX_PAGE = 100;

/** The demo deck: English academic words for a writer whose native language is Spanish. */
const SEED: Array<[string, string, string | null]> = [
  ["robust", "sólido", "The findings remain robust across both samples."],
  ["hypothesis", "hipótesis", "We tested the hypothesis with a second cohort."],
  ["data set", "conjunto de datos", "The data set was collected over three years."],
  ["whereas", "mientras que", "Whereas the first group improved, the second did not."],
  ["underpin", "sustentar", "Two assumptions underpin the model."],
  ["rationale", "justificación", "The rationale for the design is given below."],
  ["notwithstanding", "no obstante", null],
  ["salient", "destacado", "The most salient feature is the sample size."],
  ["to account for", "explicar", "Age does not account for the difference."],
  ["furthermore", "además", "Furthermore, the effect held after one year."],
  ["ubiquitous", "omnipresente", "Mobile phones are ubiquitous in the classroom."],
  ["caveat", "salvedad", "One caveat applies to the second study."],
];
/** Extra words for the due-cards control, when it asks for more than a deck holds. */
const FILLER = ["analyse", "assess", "concept", "derive", "evident", "factor", "indicate", "interpret", "method", "occur", "principle", "require", "significant", "theory", "vary"];

const TEXT_LIMIT = 1000;
const CONTEXT_LIMIT = 2000;
const MAX_RECALL_WORDS = 6;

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

const vocabState = (app: StandIn): VocabState => app.store<VocabState>("vocabulary", () => ({ cards: [], seeded: [] }), { keep: true });

function deckOf(app: StandIn, userId: string): VocabCard[] {
  const s = vocabState(app);
  if (!s.seeded.includes(userId) && findUserByEmail(app, DEMO_USER.email)?.profile.id === userId) seedDeck(s, userId);
  return s.cards.filter((c) => c.userId === userId);
}

/** A term saved to the glossary also goes to the writer's vocabulary, once. */
export function addGlossaryTermToVocabulary(app: StandIn, userId: string, term: { sourceText: string; sourceLang: string; targetLang: string; translation: string }): void {
  const same = (c: VocabCard) =>
    c.sourceLang === term.sourceLang && c.targetLang === term.targetLang && normaliseAnswer(c.sourceText, term.sourceLang) === normaliseAnswer(term.sourceText, term.sourceLang);
  const existing = deckOf(app, userId).find(same);
  if (existing) {
    existing.primaryTranslation ??= term.translation;
    return;
  }
  const card = newCard(userId, term.sourceText, term.translation, null, { sourceLang: term.sourceLang, targetLang: term.targetLang, saved: true, origin: "glossary" });
  vocabState(app).cards.push(card);
}

export function registerVocabulary(app: StandIn): void {
  const state = (): VocabState => vocabState(app);
  const deck = (userId: string): VocabCard[] => deckOf(app, userId);
  const card = (ctx: Ctx, userId: string): VocabCard | null => {
    const id = ctx.params.id ?? "";
    const found = deck(userId).find((c) => c.id === id) ?? null;
    if (!found) fail(ctx, 404, "NOT_FOUND", "No such word in your vocabulary.");
    return found;
  };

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
      card = newCard(user.id, sourceText, translation, contextText, {
        sourceLang,
        targetLang,
        saved: true,
        origin: str(body, "origin") ?? "unknown",
      });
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

  app.route("GET", "/v1/me/vocab", (ctx) => {
    const user = authenticate(ctx)?.profile;
    if (!user) return;
    const q = ctx.url.searchParams;
    const srsState = q.get("srsState");
    const page = positiveInt(q.get("page"), 1);
    const pageSize = Math.min(positiveInt(q.get("pageSize"), 50), MAX_PAGE);
    const all = deck(user.id)
      .filter((c) => !srsState || c.srsState === srsState)
      .sort((a, b) => b.firstSeenAt.localeCompare(a.firstSeenAt) || a.id.localeCompare(b.id));
    const items = all.slice((page - 1) * pageSize, page * pageSize).map(publicCard);
    ctx.ok({ items, page, pageSize, total: all.length });
  });

  app.route("GET", "/v1/me/vocab/due", (ctx) => {
    const user = authenticate(ctx)?.profile;
    if (!user) return;
    const q = ctx.url.searchParams;
    const limit = Math.min(positiveInt(q.get("limit"), DEFAULT_DUE_LIMIT), MAX_PAGE);
    const now = Date.now();
    const due = deck(user.id)
      .filter((c) => c.nextReviewAt !== null && Date.parse(c.nextReviewAt) <= now)
      .filter((c) => q.get("saved") !== "true" || c.saved)
      .filter((c) => q.get("hasTarget") !== "true" || c.recallTarget !== null)
      .sort((a, b) => a.nextReviewAt!.localeCompare(b.nextReviewAt!) || a.id.localeCompare(b.id));
    ctx.ok(due.slice(0, limit).map(publicCard), { total: due.length });
  });

  app.route("POST", "/v1/me/vocab/:id/review", (ctx) => {
    const user = authenticate(ctx)?.profile;
    if (!user) return;
    const body = record(ctx.body);
    const rating = body.rating;
    if (rating !== 1 && rating !== 2 && rating !== 3 && rating !== 4) return fail(ctx, 400, "VALIDATION_ERROR", "rating must be 1, 2, 3 or 4.");
    if (!validDuration(body.durationMs)) return fail(ctx, 400, "VALIDATION_ERROR", "durationMs must be a number of milliseconds, 0 or more.");
    const found = card(ctx, user.id);
    if (!found) return;
    schedule(found, rating, Date.now());
    ctx.ok(publicCard(found));
  });

  app.route("POST", "/v1/me/vocab/:id/recall", (ctx) => {
    const user = authenticate(ctx)?.profile;
    if (!user) return;
    const body = record(ctx.body);
    if (typeof body.answer !== "string") return fail(ctx, 400, "VALIDATION_ERROR", "answer must be a string (empty for \"I don't know\").");
    if (!validDuration(body.durationMs) || (body.durationMs as number) > 600_000) {
      return fail(ctx, 400, "VALIDATION_ERROR", "durationMs must be between 0 and 600000.");
    }
    const found = card(ctx, user.id);
    if (!found) return;
    if (!found.recallTarget) return fail(ctx, 409, "RECALL_TARGET_MISSING", "This card has no answer to type.");
    const now = Date.now();
    if (found.nextReviewAt === null || Date.parse(found.nextReviewAt) > now) return fail(ctx, 409, "RECALL_NOT_DUE", "This card is not due yet.");
    const verdict = gradeRecall(body.answer, found.recallTarget, found.recallTargetLang ?? found.sourceLang);
    schedule(found, verdict === "exact" ? 3 : verdict === "near" ? 2 : 1, now);
    ctx.ok({ verdict, target: found.recallTarget, item: publicCard(found) });
  });

  app.route("DELETE", "/v1/me/vocab/:id", (ctx) => {
    const user = authenticate(ctx)?.profile;
    if (!user) return;
    const found = card(ctx, user.id);
    if (!found) return;
    state().cards = state().cards.filter((c) => c !== found);
    ctx.ok({ id: found.id, deleted: true });
  });

  // Body: {email, seed?: true, due?: N}. `seed` lays out the demo deck for that user; `due`
  // makes exactly N of the user's typed-recall cards due now (adding cards when the deck is
  // short) and moves the rest into the future.
  app.route("POST", "/__control/vocabulary", (ctx) => {
    const body = record(ctx.body);
    const user = typeof body.email === "string" ? findUserByEmail(app, body.email) : null;
    if (!user) return ctx.send(404, { error: "no such user" });
    const s = state();
    const userId = user.profile.id;
    if (body.seed === true && !s.seeded.includes(userId)) seedDeck(s, userId);
    if (body.due !== undefined) {
      const n = body.due;
      if (typeof n !== "number" || !Number.isInteger(n) || n < 0 || n > 5000) return ctx.send(400, { error: "due must be an integer 0..5000" });
      const mine = () => s.cards.filter((c) => c.userId === userId && c.recallTarget !== null);
      for (let i = mine().length; i < n; i++) {
        const word = `${FILLER[i % FILLER.length]}${i >= FILLER.length ? ` ${Math.floor(i / FILLER.length) + 1}` : ""}`;
        s.cards.push(newCard(userId, word, null, null, { recallTarget: word, saved: true }));
      }
      const now = Date.now();
      mine().forEach((c, i) => {
        c.nextReviewAt = new Date(i < n ? now - (i + 1) * 1000 : now + 3 * DAY).toISOString();
      });
    }
    ctx.send(200, { cards: s.cards.filter((c) => c.userId === userId).length });
  });
}

function positiveInt(value: string | null, fallback: number): number {
  const n = value === null ? NaN : Number(value);
  return Number.isInteger(n) && n >= 1 ? n : fallback;
}

function validDuration(value: unknown): boolean {
  return typeof value === "number" && Number.isFinite(value) && value >= 0;
}

/** Again in 10 minutes, Hard tomorrow, Good the interval × 2.5, Easy × 4 (at least a day). */
export function schedule(card: VocabCard, rating: 1 | 2 | 3 | 4, now: number): void {
  if (rating === 1) {
    card.intervalDays = 0;
    card.srsState = "learning";
    card.nextReviewAt = new Date(now + 10 * MINUTE).toISOString();
    return;
  }
  card.intervalDays = rating === 2 ? 1 : Math.max(1, card.intervalDays) * (rating === 3 ? 2.5 : 4);
  card.srsState = rating === 2 ? "learning" : card.intervalDays >= 21 ? "mastered" : "review";
  card.nextReviewAt = new Date(now + card.intervalDays * DAY).toISOString();
}

function editDistance(a: string, b: string): number {
  const x = Array.from(a);
  const y = Array.from(b);
  let prev = Array.from({ length: y.length + 1 }, (_, j) => j);
  for (let i = 1; i <= x.length; i++) {
    const row = [i];
    for (let j = 1; j <= y.length; j++) row[j] = Math.min(prev[j]! + 1, row[j - 1]! + 1, prev[j - 1]! + (x[i - 1] === y[j - 1] ? 0 : 1));
    prev = row;
  }
  return prev[y.length]!;
}

/** Exact after normalising; near within one edit per six letters of the target (started sixes count); else a miss. */
export function gradeRecall(answer: string, target: string, lang: string): "exact" | "near" | "miss" {
  const a = normaliseAnswer(answer, lang);
  const t = normaliseAnswer(target, lang);
  if (!a) return "miss";
  if (a === t) return "exact";
  const letters = Array.from(t.replace(/[^\p{L}]/gu, "")).length;
  return editDistance(a, t) <= Math.ceil(letters / 6) ? "near" : "miss";
}

function newCard(userId: string, sourceText: string, translation: string | null, contextText: string | null, extra: Partial<VocabCard> = {}): VocabCard {
  const now = new Date().toISOString();
  return {
    id: `v_${crypto.randomBytes(6).toString("hex")}`,
    userId,
    sourceText,
    sourceLang: "en",
    targetLang: "es",
    primaryTranslation: translation,
    srsState: "new",
    lookupCount: 1,
    firstSeenAt: now,
    nextReviewAt: now,
    recallTarget: null,
    recallTargetLang: null,
    contextText,
    saved: false,
    intervalDays: 0,
    origin: "seed",
    ...extra,
  };
}

function seedDeck(s: VocabState, userId: string): void {
  s.seeded.push(userId);
  const now = Date.now();
  SEED.forEach(([word, translation, context], i) => {
    // Five due now (one of them without an answer to type), the rest spread over the coming days.
    const due = i < 5;
    const typed = i !== 3 && i !== 6;
    s.cards.push(
      newCard(userId, word, translation, context, {
        firstSeenAt: new Date(now - (i + 1) * DAY).toISOString(),
        nextReviewAt: new Date(due ? now - (i + 1) * MINUTE : now + (i - 3) * DAY).toISOString(),
        srsState: i < 2 ? "new" : i < 7 ? "learning" : i < 11 ? "review" : "mastered",
        intervalDays: i < 7 ? 0 : i - 4,
        lookupCount: (i * 7) % 5 + 1,
        recallTarget: typed ? word : null,
        recallTargetLang: typed ? "en" : null,
        // Two were only looked up, never saved on purpose.
        saved: i !== 5 && i !== 9,
      }),
    );
  });
}
