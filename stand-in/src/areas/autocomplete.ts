// Inline suggestions, scripted from the context rather than written by a model: common
// academic sentence starts are continued, anything else gets a clause that reuses a
// noun phrase of the text, and native-language words are translated through the
// dictionary the translate endpoint uses, then continued. With citing from the library on, a word of one of two library
// sources in the text brings a cite span (the library's own route makes the citation).
// Test controls set a quota answer or refuse the native-language fields.
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";
import { LIBRARY_SOURCES } from "./citationFixtures.ts";
import { detectLanguage, hasDictionary, translateText } from "./dictionary.ts";

/** The two library sources a suggestion may cite, and the words of the text that call for them. */
const CITABLE: ReadonlyArray<{ id: string; keywords: string[] }> = [
  { id: "src-feedback", keywords: ["feedback", "multilingual"] },
  { id: "src-corpus", keywords: ["corpus", "vocabulary"] },
];

interface Citable {
  id: string;
  title: string;
  label: string;
  page: number;
  keywords: string[];
}

/** "(Hyland & Hyland, 2019)" from the library's record. */
function citable(): Citable[] {
  return CITABLE.flatMap(({ id, keywords }) => {
    const source = LIBRARY_SOURCES.find((candidate) => candidate.id === id);
    if (!source) return [];
    const surnames = source.authors.map((author) => author.split(",")[0]!.trim());
    const names = surnames.length > 2 ? `${surnames[0]} et al.` : surnames.join(" & ");
    return [{ id, title: source.title, label: `(${names}, ${source.year})`, page: source.passages[0]?.page ?? 1, keywords }];
  });
}

/** Sentence starts and how they go on; matched against the end of the text. */
const CONTINUATIONS: ReadonlyArray<readonly [string, string]> = [
  ["in this paper, we", "examine how these factors interact in practice"],
  ["in this essay, i", "argue that the evidence points in one direction"],
  ["this study", "examines the relationship between the two measures"],
  ["the results suggest that", "the effect depends on the setting"],
  ["the results show that", "the effect holds across groups"],
  ["previous studies have", "reported mixed findings on this question"],
  ["the aim of this", "study is to explain these differences"],
  ["we found that", "the pattern held across every group"],
  ["this suggests that", "the explanation lies elsewhere"],
  ["in conclusion,", "the findings support the main argument"],
  ["however,", "the evidence remains limited"],
  ["for example,", "several studies report a similar pattern"],
  ["in addition,", "the data point to a second explanation"],
  ["on the other hand,", "some results point the other way"],
  ["one limitation of", "this study is the size of the sample"],
];

/** "the working conditions", "these results": a determiner, a word, and a second word that is no verb or determiner. */
const NOUN_PHRASE =
  /\b(?:the|this|these|our|their) [a-z]{3,}(?: (?!(?:the|this|these|our|their|were|was|are|is|be|been|have|has|had|can|could|will|would|may|might|should|shows?|suggests?|interacts?|meets?|changes?|remains?)\b)[a-z]{3,})?\b/giu;

const FIELDS = ["fragmentLanguage", "fragmentConfidence", "fragmentEvidence", "client_hint"] as const;

interface Controls {
  reason: string | null;
  upgradeOffer: boolean;
  rejectFragmentFields: boolean;
}

interface AutocompleteState {
  controls: Controls;
  requests: Array<Record<string, unknown>>;
}

/** The suggestion's text: a continuation of the sentence, never a copy of what is there. */
export function continuation(prefix: string): string {
  const text = prefix.replace(/\s+/gu, " ").trimEnd().toLowerCase();
  for (const [start, rest] of CONTINUATIONS) {
    if (text.endsWith(start)) return `${rest}.`;
  }
  const phrases = [...prefix.matchAll(NOUN_PHRASE)].map((match) => match[0].toLowerCase());
  const phrase = phrases.at(-1);
  const clause = phrase ? `which matters for how we read ${phrase}` : "which the next section explains";
  // A sentence already finished gets a new one rather than a dangling clause.
  return /[.!?]$/u.test(text) ? `This matters for how we read ${phrase ?? "the findings"}.` : `, ${clause}.`;
}

/** Joins a suggestion to the text: a space where the text ends in a word, none after one. */
function joined(prefix: string, suggestion: string): string {
  if (suggestion.startsWith(",")) return suggestion;
  return /\s$/u.test(prefix) || prefix === "" ? suggestion : ` ${suggestion}`;
}

export interface Suggestion {
  suggestion: string;
  citations: Array<{ start: number; end: number; sourceId: string; label: string; title: string; page: number }>;
  replacesTail: boolean;
  l1Hints: boolean;
}

export function suggest(body: Record<string, unknown>): Suggestion {
  const prefix = typeof body.prefix === "string" ? body.prefix : "";
  const fragment = typeof body.fragment === "string" ? body.fragment.trim() : "";
  let suggestion = joined(prefix, continuation(prefix));
  let replacesTail = false;
  if (fragment !== "") {
    // The native words in English, then the sentence goes on from the English.
    const language = typeof body.fragmentLanguage === "string" && body.fragmentLanguage !== "und" ? body.fragmentLanguage : detectLanguage(fragment);
    const translated = hasDictionary(language, "en") ? translateText(fragment, language, "en") : fragment;
    if (translated.trim() !== "" && translated !== fragment) {
      const before = prefix.trimEnd();
      const rest = continuation(`${before.slice(0, before.length - fragment.length)}${translated}`);
      suggestion = ` ${translated}${rest.startsWith(",") ? rest : "."}`;
      replacesTail = true;
    }
  }
  const citations: Suggestion["citations"] = [];
  if (body.cite === "library") {
    const words = new Set(prefix.toLowerCase().split(/[^\p{L}]+/u));
    const source = citable().find((candidate) => candidate.keywords.some((word) => words.has(word)));
    if (source && !prefix.includes(source.label)) {
      // The cite goes before the closing full stop: "… in practice (Okafor, 2021)."
      const end = suggestion.endsWith(".") ? suggestion.length - 1 : suggestion.length;
      const start = end + 1;
      suggestion = `${suggestion.slice(0, end)} ${source.label}${suggestion.slice(end)}`;
      citations.push({ start, end: start + source.label.length, sourceId: source.id, label: source.label, title: source.title, page: source.page });
    }
  }
  return { suggestion, citations, replacesTail, l1Hints: fragment !== "" };
}

export function registerAutocomplete(app: StandIn): void {
  const state = (): AutocompleteState =>
    app.store<AutocompleteState>("autocomplete", () => ({
      controls: { reason: null, upgradeOffer: false, rejectFragmentFields: false },
      requests: [],
    }));
  const bodyOf = (ctx: Ctx): Record<string, unknown> =>
    ctx.body && typeof ctx.body === "object" && !Array.isArray(ctx.body) ? (ctx.body as Record<string, unknown>) : {};

  app.route("POST", "/v1/autocomplete", (ctx) => {
    if (!authenticate(ctx)) return;
    const body = bodyOf(ctx);
    if (typeof body.prefix !== "string" || typeof body.documentId !== "string") {
      return ctx.fail(400, "VALIDATION_ERROR", "documentId and prefix are required.");
    }
    state().requests.push(body);
    const { controls } = state();
    if (controls.rejectFragmentFields && FIELDS.some((field) => field in body)) {
      return ctx.fail(400, "VALIDATION_ERROR", `Unknown fields: ${FIELDS.filter((field) => field in body).join(", ")}.`);
    }
    if (controls.reason) {
      return ctx.ok({ suggestion: "", citations: [], replacesTail: false, reason: controls.reason, upgradeOffer: controls.upgradeOffer, cached: false, l1Hints: false });
    }
    ctx.ok({ ...suggest(body), reason: null, upgradeOffer: false, cached: false });
  });

  app.route("GET", "/__control/autocomplete", (ctx) => ctx.send(200, { requests: state().requests, controls: state().controls }));
  app.route("POST", "/__control/autocomplete", (ctx) => {
    const body = bodyOf(ctx);
    const controls = state().controls;
    if ("reason" in body) controls.reason = typeof body.reason === "string" ? body.reason : null;
    if ("upgradeOffer" in body) controls.upgradeOffer = body.upgradeOffer === true;
    if ("rejectFragmentFields" in body) controls.rejectFragmentFields = body.rejectFragmentFields === true;
    ctx.send(200, { controls });
  });
}
