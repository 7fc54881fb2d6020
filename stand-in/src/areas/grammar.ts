// The grammar checker: scripted rules that find real errors in English (a repeated word,
// "a" before a vowel sound, common misspellings, "he/she/it" with a base verb, a double
// space), scripted explanations, the writer's ignored phrases and the fix-applied
// reports. Offsets and lengths count UTF-16 code units of the text sent, as JavaScript
// strings do. Test controls read what was scanned and reported.
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate, type Profile } from "./identity.ts";
import { spendQuota } from "./billing.ts";
import { phraseGrammarMatches } from "./overlayPhrases.ts";

export interface GrammarMatch {
  offset: number;
  length: number;
  rule: string;
  severity: "error" | "warning" | "suggestion";
  message: string;
  replacements: string[];
  context: { text: string; offset: number; length: number };
}

interface GrammarState {
  ignored: Map<string, string[]>;
  scans: Array<{ userId: string; text: string; language: string; documentId: string | null }>;
  fixApplied: Array<{ userId: string; rules: string[] }>;
}

const TEXT_LIMIT = 50_000;
const CONTEXT_CHARS = 40;

const MISSPELLINGS: Readonly<Record<string, string>> = {
  teh: "the",
  recieve: "receive",
  recieved: "received",
  seperate: "separate",
  seperately: "separately",
  definately: "definitely",
  occured: "occurred",
  untill: "until",
  wich: "which",
  thier: "their",
  becuase: "because",
  accomodate: "accommodate",
  goverment: "government",
  enviroment: "environment",
  begining: "beginning",
  arguement: "argument",
  reseach: "research",
  adress: "address",
  tommorow: "tomorrow",
  wierd: "weird",
};

/** Verbs in their base form, as "he go" would misuse them. */
const BASE_VERBS = new Set(
  "go do have make take want need say know think come see like use work play try ask seem feel become leave give find tell write read run live study believe show help start look get watch wish finish fix teach reach push carry".split(
    " ",
  ),
);
const MODALS = new Set(["can", "could", "will", "would", "shall", "should", "may", "might", "must"]);
const NO_AGREEMENT_AFTER = new Set(["do", "does", "did", "to", "let", "lets", "let's", ...MODALS]);

/** Words spelt with a vowel that sound like a consonant ("a university"), and silent h ("an hour"). */
const CONSONANT_SOUND = /^(?:uni|use|usu|uti|ura|ure|euro?|eu|one|once|ubiq)/i;
const SILENT_H = /^(?:hour|honest|honou?r|heir)/i;

function thirdPerson(verb: string): string {
  if (verb === "have") return "has";
  if (verb === "do") return "does";
  if (verb === "go") return "goes";
  if (/[^aeiou]y$/.test(verb)) return `${verb.slice(0, -1)}ies`;
  if (/(?:s|sh|ch|x|z|o)$/.test(verb)) return `${verb}es`;
  return `${verb}s`;
}

function sameCase(original: string, replacement: string): string {
  return original[0] === original[0]!.toUpperCase() && original[0] !== original[0]!.toLowerCase()
    ? replacement[0]!.toUpperCase() + replacement.slice(1)
    : replacement;
}

function contextOf(text: string, offset: number, length: number): GrammarMatch["context"] {
  const start = Math.max(0, offset - CONTEXT_CHARS);
  const end = Math.min(text.length, offset + length + CONTEXT_CHARS);
  return { text: text.slice(start, end), offset: offset - start, length };
}

/** Every match of the scripted rules in `text`, sorted by offset. */
export function checkText(text: string): GrammarMatch[] {
  const found: GrammarMatch[] = [];
  const push = (offset: number, length: number, rule: string, severity: GrammarMatch["severity"], message: string, replacements: string[]) =>
    found.push({ offset, length, rule, severity, message, replacements, context: contextOf(text, offset, length) });

  for (const m of text.matchAll(/\b([A-Za-z]+)\b/g)) {
    const fix = MISSPELLINGS[m[1]!.toLowerCase()];
    if (fix) push(m.index, m[1]!.length, "MORFOLOGIK_RULE_EN", "error", "Possible spelling mistake found.", [sameCase(m[1]!, fix)]);
  }

  for (const m of text.matchAll(/\b([A-Za-z']+)([ \t]+)([A-Za-z']+)\b/g)) {
    if (m[1]!.toLowerCase() !== m[3]!.toLowerCase()) continue;
    // "had had" and "that that" are often right: the stand-in leaves them alone.
    if (["had", "that"].includes(m[1]!.toLowerCase())) continue;
    push(m.index, m[0].length, "ENGLISH_WORD_REPEAT_RULE", "warning", "Possible typo: you repeated a word.", [m[1]!]);
  }
  // A word can repeat across the pair boundary above ("to to to"): the regex does not overlap, which is enough here.

  for (const m of text.matchAll(/\b([Aa])([ \t]+)([A-Za-z]+)/g)) {
    const next = m[3]!;
    const vowelSound = (/^[aeiou]/i.test(next) && !CONSONANT_SOUND.test(next)) || SILENT_H.test(next);
    if (vowelSound) push(m.index, 1, "EN_A_VS_AN", "warning", "Use “an” instead of “a” if the following word starts with a vowel sound.", [m[1] === "A" ? "An" : "an"]);
  }

  for (const m of text.matchAll(/\b(he|she|it)([ \t]+)([a-z]+)\b/gi)) {
    const verb = m[3]!;
    if (!BASE_VERBS.has(verb)) continue;
    const before = text.slice(0, m.index).match(/([A-Za-z']+)\W*$/)?.[1]?.toLowerCase();
    if (before && NO_AGREEMENT_AFTER.has(before)) continue;
    const offset = m.index + m[1]!.length + m[2]!.length;
    push(offset, verb.length, "HE_VERB_AGR", "error", `The pronoun “${m[1]!.toLowerCase()}” needs a verb ending in -s: “${thirdPerson(verb)}”.`, [
      thirdPerson(verb),
    ]);
  }

  for (const m of text.matchAll(/(?<=\S) {2,}(?=\S)/g)) {
    push(m.index, m[0].length, "WHITESPACE_RULE", "suggestion", "Possible typo: you repeated a whitespace.", [" "]);
  }

  // Beyond English: a misspelt Russian word and a doubled Chinese particle.
  for (const m of phraseGrammarMatches(text)) {
    const spelling = /spelling/i.test(m.message);
    push(m.offset, m.length, spelling ? "MORFOLOGIK_RULE" : "REPEATED_PARTICLE", spelling ? "error" : "warning", m.message, m.replacements);
  }

  return found.sort((a, b) => a.offset - b.offset || a.length - b.length);
}

const EXPLANATIONS: Record<string, { en: string; es: string }> = {
  spelling: {
    en: "**Spelling.** The word is not in the dictionary in this form. The suggestion is the *standard spelling*; checking it keeps the text easy to read and search.",
    es: "**Ortografía.** La palabra no aparece en el diccionario con esta forma. La sugerencia es la *ortografía estándar*; corregirla hace el texto más fácil de leer y de buscar.",
  },
  repeat: {
    en: "**Repeated word.** The same word appears twice in a row, which is almost always a typing slip.\n\n- Keep one of the two words.",
    es: "**Palabra repetida.** La misma palabra aparece dos veces seguidas, lo que casi siempre es un error de tecleo.\n\n- Deja solo una de las dos.",
  },
  article: {
    en: "**“a” or “an”.** English uses *an* before a vowel **sound**, not a vowel letter: *an hour*, but *a university*.",
    es: "**«a» o «an».** En inglés se usa *an* delante de un **sonido** vocálico, no de una letra vocal: *an hour*, pero *a university*.",
  },
  agreement: {
    en: "**Subject–verb agreement.** With *he*, *she* or *it* in the present simple, the verb takes **-s**: *he goes*, *she works*.\n\n> Not after *do/does/did*, a modal verb (*can*, *will*…), *to* or *let*.",
    es: "**Concordancia sujeto–verbo.** Con *he*, *she* o *it* en presente simple, el verbo lleva **-s**: *he goes*, *she works*.\n\n> No después de *do/does/did*, un verbo modal (*can*, *will*…), *to* o *let*.",
  },
  space: {
    en: "**Double space.** Two spaces between words show up as a gap in print. Use a single space.",
    es: "**Doble espacio.** Dos espacios entre palabras se ven como un hueco al imprimir. Usa un solo espacio.",
  },
  other: {
    en: "**Why this was flagged.** The checker found a pattern that usually reads as an error here. Read the sentence aloud and keep the version that sounds natural.",
    es: "**Por qué se marcó.** El corrector encontró un patrón que aquí suele leerse como un error. Lee la oración en voz alta y quédate con la versión que suene natural.",
  },
};

function explanationKind(message: string): keyof typeof EXPLANATIONS {
  const m = message.toLowerCase();
  if (m.includes("spelling")) return "spelling";
  if (m.includes("repeated a word")) return "repeat";
  if (m.includes("vowel sound")) return "article";
  if (m.includes("pronoun")) return "agreement";
  if (m.includes("whitespace")) return "space";
  return "other";
}

function text(body: Record<string, unknown>, key: string): string | undefined {
  const v = body[key];
  return typeof v === "string" ? v : undefined;
}

function normalized(term: string): string {
  return term.trim().replace(/\s+/g, " ").toLowerCase();
}

export function registerGrammar(app: StandIn): void {
  const state = (): GrammarState => app.store<GrammarState>("grammar", () => ({ ignored: new Map(), scans: [], fixApplied: [] }));
  const authed = (ctx: Ctx): Profile | null => authenticate(ctx)?.profile ?? null;
  const bodyOf = (ctx: Ctx): Record<string, unknown> =>
    ctx.body && typeof ctx.body === "object" && !Array.isArray(ctx.body) ? (ctx.body as Record<string, unknown>) : {};
  const fail = (ctx: Ctx, status: number, code: string, message: string) => ctx.send(status, { code, message, error: { code, message } });

  app.route("POST", "/v1/grammar/scan", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    const body = bodyOf(ctx);
    const source = text(body, "text");
    if (source === undefined) return fail(ctx, 400, "VALIDATION_ERROR", "text is required.");
    if (source.length > TEXT_LIMIT) return fail(ctx, 413, "TEXT_TOO_LONG", "Grammar check works up to 50,000 characters.");
    const words = source.trim() === "" ? 0 : source.trim().split(/\s+/).length;
    if (!spendQuota(app, user, "grammar", words)) return fail(ctx, 402, "quota_exceeded", "Grammar quota exceeded.");
    state().scans.push({ userId: user.id, text: source, language: text(body, "language") ?? "auto", documentId: text(body, "documentId") ?? null });
    const ignored = new Set((state().ignored.get(user.id) ?? []).map(normalized));
    const matches = checkText(source).filter((m) => !ignored.has(normalized(source.slice(m.offset, m.offset + m.length))));
    const count = (s: GrammarMatch["severity"]) => matches.filter((m) => m.severity === s).length;
    ctx.ok({ matches, stats: { errors: count("error"), warnings: count("warning"), suggestions: count("suggestion") } });
  });

  app.route("POST", "/v1/grammar/explain", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    if (user.plan === "free") return fail(ctx, 403, "PLAN_REQUIRED", "Explanations come with a paid plan.");
    const body = bodyOf(ctx);
    const message = text(body, "ruleMessage");
    if (!message || text(body, "text") === undefined) return fail(ctx, 400, "VALIDATION_ERROR", "text and ruleMessage are required.");
    const explanation = EXPLANATIONS[explanationKind(message)]!;
    ctx.ok({ reasoning: user.nativeLanguage === "es" ? explanation.es : explanation.en });
  });

  app.route("GET", "/v1/grammar/ignored-terms", (ctx) => {
    const user = authed(ctx);
    if (user) ctx.ok({ terms: state().ignored.get(user.id) ?? [] });
  });

  app.route("POST", "/v1/grammar/ignored-terms", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    const term = text(bodyOf(ctx), "term")?.trim();
    if (!term || term.length > 200) return fail(ctx, 400, "VALIDATION_ERROR", "term must be 1 to 200 characters.");
    const list = state().ignored.get(user.id) ?? [];
    if (!list.some((t) => normalized(t) === normalized(term))) list.push(term);
    state().ignored.set(user.id, list);
    ctx.ok({ terms: list });
  });

  app.route("DELETE", "/v1/grammar/ignored-terms/:term", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    const term = normalized(ctx.params.term ?? "");
    const list = (state().ignored.get(user.id) ?? []).filter((t) => normalized(t) !== term);
    state().ignored.set(user.id, list);
    ctx.ok({ terms: list });
  });

  app.route("POST", "/v1/grammar/fix-applied", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    const rules = bodyOf(ctx).rules;
    if (!Array.isArray(rules) || rules.length > 100 || !rules.every((r) => typeof r === "string")) {
      return fail(ctx, 400, "VALIDATION_ERROR", "rules must be an array of at most 100 strings.");
    }
    state().fixApplied.push({ userId: user.id, rules: rules as string[] });
    ctx.ok({ accepted: rules.length });
  });

  // What was scanned and reported, for tests.
  app.route("GET", "/__control/grammar", (ctx) => {
    ctx.send(200, { scans: state().scans, fixApplied: state().fixApplied });
  });
}
