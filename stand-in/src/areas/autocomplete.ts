// Inline suggestions, scripted from the context rather than written by a model: common
// academic sentence starts are continued, anything else gets a clause that reuses a
// noun phrase of the text, and a native-language fragment is translated through the
// dictionary the translate endpoint uses. With citing from the library on, a title word
// of one of the two library sources in the text brings a cite span. Test controls set a
// quota answer, refuse the native-language fields, or make citing fail.
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";

export interface LibrarySource {
  id: string;
  title: string;
  label: string;
  page: number;
  /** Words of the title that, found in the text, make the source worth citing. */
  keywords: string[];
}

export const LIBRARY_SOURCES: readonly LibrarySource[] = [
  {
    id: "lib-remote-work",
    title: "Remote Work and Productivity in Knowledge Firms",
    label: "(Okafor, 2021)",
    page: 12,
    keywords: ["remote", "productivity"],
  },
  {
    id: "lib-sleep",
    title: "Social Media Use and Adolescent Sleep",
    label: "(Lindqvist, 2019)",
    page: 4,
    keywords: ["sleep", "adolescent", "adolescents"],
  },
];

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

const NOUN_PHRASE = /\b((?:the|this|these|our|their) [a-z]{3,}(?: [a-z]{3,})?)\b/giu;
const FIELDS = ["fragmentLanguage", "fragmentConfidence", "fragmentEvidence", "client_hint"] as const;

interface Controls {
  reason: string | null;
  upgradeOffer: boolean;
  rejectFragmentFields: boolean;
  failCite: boolean;
}

interface AutocompleteState {
  controls: Controls;
  requests: Array<Record<string, unknown>>;
  cites: Array<{ sourceId: string; documentId: string }>;
}

/** The suggestion's text: a continuation of the sentence, never a copy of what is there. */
export function continuation(prefix: string): string {
  const text = prefix.replace(/\s+/gu, " ").trimEnd().toLowerCase();
  for (const [start, rest] of CONTINUATIONS) {
    if (text.endsWith(start)) return `${rest}.`;
  }
  const phrases = [...prefix.matchAll(NOUN_PHRASE)].map((match) => match[1]!.toLowerCase());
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
  const replacesTail = false;
  let suggestion = joined(prefix, continuation(prefix));
  const citations: Suggestion["citations"] = [];
  if (body.cite === "library") {
    const words = new Set(prefix.toLowerCase().split(/[^\p{L}]+/u));
    const source = LIBRARY_SOURCES.find((candidate) => candidate.keywords.some((word) => words.has(word)));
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
      controls: { reason: null, upgradeOffer: false, rejectFragmentFields: false, failCite: false },
      requests: [],
      cites: [],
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

  app.route("POST", "/v1/research/sources/:id/cite", (ctx) => {
    if (!authenticate(ctx)) return;
    const source = LIBRARY_SOURCES.find((candidate) => candidate.id === ctx.params.id);
    if (!source) return ctx.fail(404, "NOT_FOUND", "No such source in your library.");
    const documentId = bodyOf(ctx).documentId;
    if (typeof documentId !== "string" || documentId === "") return ctx.fail(400, "VALIDATION_ERROR", "documentId is required.");
    if (state().controls.failCite) return ctx.fail(503, "CITE_FAILED", "The citation could not be created.");
    state().cites.push({ sourceId: source.id, documentId });
    const format = typeof bodyOf(ctx).format === "string" ? (bodyOf(ctx).format as string) : "APA7";
    ctx.ok({ id: `cit-${source.id}-${state().cites.length}`, citationFormat: format, inTextCitation: source.label, sourceId: source.id });
  });

  app.route("GET", "/__control/autocomplete", (ctx) => ctx.send(200, { requests: state().requests, cites: state().cites, controls: state().controls }));
  app.route("POST", "/__control/autocomplete", (ctx) => {
    const body = bodyOf(ctx);
    const controls = state().controls;
    if ("reason" in body) controls.reason = typeof body.reason === "string" ? body.reason : null;
    if ("upgradeOffer" in body) controls.upgradeOffer = body.upgradeOffer === true;
    if ("rejectFragmentFields" in body) controls.rejectFragmentFields = body.rejectFragmentFields === true;
    if ("failCite" in body) controls.failCite = body.failCite === true;
    ctx.send(200, { controls });
  });
}
