// The rewriting services: paraphrase in seven modes, scripted from phrase tables so a
// test can tell the modes apart, and word-choice alternatives in four registers. The
// overlay app and the web front end call the same routes; errors carry both the
// top-level `code` the overlay reads and the nested `{error}` the web reads.
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";
import { fail, record } from "./writingServiceWire.ts";
import { quotaOverview, spendQuota } from "./billing.ts";
import { PARAPHRASES } from "./overlayPhrases.ts";

const MODES = ["humanize", "standard", "academic", "formal", "casual", "concise", "expand"] as const;
type Mode = (typeof MODES)[number];
/** What the free plan may not use; a deadline pass lifts the plan, so it is judged by plan. */
const PAID_MODES: ReadonlySet<Mode> = new Set(["academic", "humanize"]);
const TEXT_LIMIT = 5000;

type Rule = [RegExp, string];
const FORMAL: Rule[] = [
  [/\bcan't\b/gi, "cannot"],
  [/\bdon't\b/gi, "do not"],
  [/\bdoesn't\b/gi, "does not"],
  [/\bwon't\b/gi, "will not"],
  [/\bisn't\b/gi, "is not"],
  [/\bit's\b/gi, "it is"],
  [/\ba lot of\b/gi, "a great deal of"],
  [/\bget\b/gi, "obtain"],
  [/\bbig\b/gi, "substantial"],
];
const CASUAL: Rule[] = [
  [/\bcannot\b/gi, "can't"],
  [/\bdo not\b/gi, "don't"],
  [/\bdoes not\b/gi, "doesn't"],
  [/\bis not\b/gi, "isn't"],
  [/\bhowever\b/gi, "but"],
  [/\bobtain\b/gi, "get"],
];
const CONCISE: Rule[] = [
  [/\b(really|very|basically|actually|just|quite|simply)\s+/gi, ""],
  [/\bin order to\b/gi, "to"],
  [/\bdue to the fact that\b/gi, "because"],
  [/\bat this point in time\b/gi, "now"],
];
const ACADEMIC: Rule[] = [
  [/\bshow(s?)\b/gi, "demonstrate$1"],
  [/\bbig\b/gi, "considerable"],
  [/\bimportant\b/gi, "significant"],
  [/\blook at\b/gi, "examine"],
  [/\bget\b/gi, "obtain"],
  [/\babout\b/gi, "approximately"],
  ...FORMAL.slice(0, 6),
];
const STANDARD: Rule[] = [
  [/\bvery\s+/gi, ""],
  [/\bbig\b/gi, "large"],
  [/\bshow(s?)\b/gi, "indicate$1"],
];
const HUMANIZE: Rule[] = [
  [/\bfurthermore,?\s*/gi, "also, "],
  [/\butilize\b/gi, "use"],
  [/\bdelve into\b/gi, "look at"],
];
const RULES: Record<Mode, Rule[]> = { humanize: HUMANIZE, standard: STANDARD, academic: ACADEMIC, formal: FORMAL, casual: CASUAL, concise: CONCISE, expand: [] };

/** Keeps the first letter's case of what a rule replaced. */
function apply(text: string, rules: Rule[]): string {
  let out = text;
  for (const [pattern, replacement] of rules) {
    out = out.replace(pattern, (match, ...groups) => {
      const swapped = replacement.replace(/\$(\d)/g, (_, n) => String(groups[Number(n) - 1] ?? ""));
      return /^[A-Z]/.test(match) && swapped ? swapped[0]!.toUpperCase() + swapped.slice(1) : swapped;
    });
  }
  // A swapped word can change the article it needs ("an important" → "a significant").
  out = out.replace(/\b([Aa])n? (?=(\w))/g, (_, a: string, next: string) => (/[aeiou]/i.test(next) ? `${a}n ` : `${a} `));
  return out.replace(/ {2,}/g, " ");
}

const EXPANSIONS = [
  " In other words, this point deserves a closer look.",
  " This matters because it shapes how the reader follows the argument.",
  " For example, the same holds in related work.",
];
const OPENERS: Record<Mode, string[]> = {
  humanize: [],
  standard: ["In short, ", "Put simply, "],
  academic: ["Notably, ", "In this regard, "],
  formal: ["Accordingly, ", "Indeed, "],
  casual: ["So, ", "Basically, "],
  concise: ["", ""],
  expand: ["", ""],
};

/** `count` distinct rewrites of the text in the mode; the first is the plain rewrite. */
export function scriptedVariants(source: string, mode: Mode, count: number): string[] {
  const scripted = PARAPHRASES[source.trim().toLowerCase()];
  const base = scripted ?? (mode === "expand" ? source.trim() + EXPANSIONS[0] : apply(source, RULES[mode]));
  const variants = [base];
  for (let i = 1; variants.length < count && i < 8; i++) {
    let next: string;
    if (mode === "expand") next = source.trim() + EXPANSIONS[i % EXPANSIONS.length];
    else {
      const opener = OPENERS[mode][(i - 1) % Math.max(1, OPENERS[mode].length)] ?? "";
      const lowered = base.length > 0 ? base[0]!.toLowerCase() + base.slice(1) : base;
      next = opener ? opener + lowered : `${base} (${i + 1})`;
    }
    if (!variants.includes(next)) variants.push(next);
  }
  // A text no rule touches still comes back marked, so a test sees the mode was used.
  return variants.map((v, i) => (i === 0 && v === source ? `${source} (${mode})` : v));
}

const REGISTERS = ["academic", "formal", "neutral", "casual"] as const;
type Register = (typeof REGISTERS)[number];
interface Synonym {
  word: string;
  register: Register;
  nuance: string;
}
const s = (word: string, register: Register, nuance: string): Synonym => ({ word, register, nuance });

/** About forty words a thesis writer reaches for, each with alternatives in the four registers. */
const SYNONYMS: Record<string, Synonym[]> = {
  important: [s("significant", "academic", "notable in effect or meaning"), s("crucial", "formal", "decisive for the outcome"), s("key", "neutral", "central"), s("big", "casual", "plainly large in weight")],
  show: [s("demonstrate", "academic", "prove with evidence"), s("indicate", "formal", "point towards"), s("reveal", "neutral", "make visible"), s("point out", "casual", "draw attention to")],
  shows: [s("demonstrates", "academic", "proves with evidence"), s("indicates", "formal", "points towards"), s("reveals", "neutral", "makes visible")],
  big: [s("substantial", "academic", "large in amount or value"), s("considerable", "formal", "large enough to matter"), s("large", "neutral", "of great size"), s("huge", "casual", "very large")],
  use: [s("employ", "academic", "put to a purpose"), s("utilise", "formal", "make practical use of"), s("apply", "neutral", "bring into action")],
  get: [s("obtain", "academic", "acquire through effort"), s("acquire", "formal", "come to possess"), s("gain", "neutral", "come to have"), s("grab", "casual", "take quickly")],
  help: [s("facilitate", "academic", "make easier"), s("assist", "formal", "give support"), s("support", "neutral", "back up")],
  think: [s("posit", "academic", "put forward as a basis"), s("consider", "formal", "regard as"), s("believe", "neutral", "hold as true"), s("reckon", "casual", "suppose")],
  result: [s("outcome", "academic", "what follows from a process"), s("consequence", "formal", "what follows from an act"), s("effect", "neutral", "a change caused")],
  results: [s("findings", "academic", "what a study found"), s("outcomes", "formal", "what followed"), s("effects", "neutral", "changes caused")],
  problem: [s("issue", "formal", "a matter to settle"), s("challenge", "academic", "a demanding question"), s("difficulty", "neutral", "a hard point"), s("snag", "casual", "a small hitch")],
  change: [s("modification", "academic", "a deliberate adjustment"), s("alteration", "formal", "a change in form"), s("shift", "neutral", "a move")],
  increase: [s("augment", "academic", "make greater"), s("raise", "formal", "lift"), s("grow", "neutral", "become larger"), s("boost", "casual", "push up")],
  decrease: [s("diminish", "academic", "make less"), s("reduce", "formal", "lower"), s("drop", "neutral", "fall"), s("cut", "casual", "lower sharply")],
  clear: [s("evident", "academic", "plainly seen"), s("apparent", "formal", "seeming so"), s("obvious", "neutral", "easy to see")],
  idea: [s("notion", "academic", "a conception"), s("concept", "formal", "an abstract idea"), s("thought", "neutral", "a product of thinking")],
  method: [s("methodology", "academic", "a system of methods"), s("approach", "formal", "a way of dealing with"), s("way", "neutral", "a manner")],
  study: [s("investigation", "academic", "a systematic inquiry"), s("examination", "formal", "a close look"), s("research", "neutral", "work to find out")],
  essential: [s("fundamental", "academic", "forming a base"), s("vital", "formal", "absolutely needed"), s("necessary", "neutral", "needed")],
  demonstrate: [s("establish", "academic", "show to be true"), s("illustrate", "formal", "show by example"), s("show", "neutral", "make seen")],
  significant: [s("substantial", "academic", "of real size or weight"), s("notable", "formal", "worth noting"), s("important", "neutral", "of consequence")],
  analyze: [s("examine", "academic", "inspect in detail"), s("evaluate", "formal", "judge the value"), s("study", "neutral", "look into"), s("break down", "casual", "take apart")],
  analyse: [s("examine", "academic", "inspect in detail"), s("evaluate", "formal", "judge the value"), s("study", "neutral", "look into")],
  many: [s("numerous", "academic", "great in number"), s("several", "formal", "more than two"), s("lots of", "casual", "a great many")],
  often: [s("frequently", "academic", "at short intervals"), s("regularly", "formal", "at set times"), s("a lot", "casual", "many times")],
  also: [s("furthermore", "academic", "in addition"), s("moreover", "formal", "besides"), s("too", "neutral", "as well")],
  but: [s("however", "academic", "in contrast"), s("nevertheless", "formal", "even so"), s("yet", "neutral", "still")],
  because: [s("since", "formal", "given that"), s("as", "neutral", "for the reason that"), s("owing to the fact that", "academic", "by reason of")],
  good: [s("favourable", "academic", "to advantage"), s("satisfactory", "formal", "acceptable"), s("fine", "neutral", "all right"), s("great", "casual", "very good")],
  bad: [s("detrimental", "academic", "causing harm"), s("unfavourable", "formal", "not advantageous"), s("poor", "neutral", "of low quality"), s("awful", "casual", "very bad")],
  find: [s("identify", "academic", "establish what it is"), s("discover", "formal", "come upon"), s("spot", "casual", "notice")],
  explain: [s("elucidate", "academic", "make clear"), s("clarify", "formal", "make less confused"), s("describe", "neutral", "give an account")],
  need: [s("requirement", "academic", "a thing needed"), s("necessity", "formal", "something indispensable"), s("want", "casual", "a lack")],
  try: [s("endeavour", "academic", "make an effort"), s("attempt", "formal", "make an effort"), s("have a go", "casual", "try out")],
  start: [s("commence", "academic", "begin formally"), s("initiate", "formal", "set going"), s("begin", "neutral", "start"), s("kick off", "casual", "get going")],
  end: [s("conclude", "academic", "bring to a close"), s("terminate", "formal", "bring to an end"), s("finish", "neutral", "complete"), s("wrap up", "casual", "finish off")],
  enough: [s("sufficient", "academic", "as much as needed"), s("adequate", "formal", "good enough"), s("plenty", "casual", "more than enough")],
  part: [s("component", "academic", "a constituent element"), s("portion", "formal", "a share"), s("piece", "neutral", "a bit")],
  look: [s("examine", "academic", "inspect closely"), s("observe", "formal", "watch carefully"), s("check", "casual", "look over")],
  data: [s("evidence", "academic", "what supports a claim"), s("information", "formal", "facts provided"), s("figures", "neutral", "numbers")],
};

function normalisedWord(word: string): string {
  return word.trim().toLowerCase().replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, "");
}

export function registerParaphrase(app: StandIn): void {
  const synonymCache = (): Set<string> => app.store<Set<string>>("synonymCache", () => new Set());

  app.route("POST", "/v1/paraphrase", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = record(ctx.body);
    const source = typeof body.text === "string" ? body.text : "";
    const mode = typeof body.mode === "string" ? body.mode : "";
    if (!source.trim() || !mode) return fail(ctx, 400, "VALIDATION_ERROR", "text and mode are required.");
    if (!(MODES as readonly string[]).includes(mode)) return fail(ctx, 400, "VALIDATION_ERROR", "mode is not one of the paraphrase modes.");
    if (source.length > TEXT_LIMIT) return fail(ctx, 413, "TEXT_TOO_LONG", "Paraphrase works up to 5,000 characters.");
    const plan = user.profile.plan;
    if (plan === "free" && PAID_MODES.has(mode as Mode)) {
      return fail(ctx, 403, "MODE_NOT_AVAILABLE_IN_PLAN", "This mode needs a paid plan or a deadline pass.");
    }
    const wanted = mode === "humanize" ? 1 : Math.max(1, Math.min(3, typeof body.variants_count === "number" ? Math.floor(body.variants_count) : 1));
    const words = source.trim().split(/\s+/);
    let text = source;
    let partial: { processedWords: number; totalWords: number } | undefined;
    if (!spendQuota(app, user.profile, "rewrite", words.length)) {
      // The free day's allowance runs out inside the text: rewrite what is left of it.
      const usage = quotaOverview(app, user).features.rewrite as { used: number; limit: number | null } | undefined;
      const left = usage && usage.limit !== null ? Math.max(0, usage.limit - usage.used) : 0;
      if (plan !== "free" || left === 0) return fail(ctx, 402, "quota_exceeded", "Paraphrase quota exceeded.");
      spendQuota(app, user.profile, "rewrite", left);
      text = words.slice(0, left).join(" ");
      partial = { processedWords: left, totalWords: words.length };
    }
    const rest = partial ? " " + words.slice(partial.processedWords).join(" ") : "";
    const variants = scriptedVariants(text, mode as Mode, wanted).map((v) => ({ text: v + rest, changes_count: 1 }));
    ctx.ok({ variants, ...(partial ? { partial } : {}), _meta: { provider: "standin", tier: plan === "free" ? "fluent" : plan === "spark" ? "smart" : "native" } });
  });

  app.route("POST", "/v1/synonyms", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = record(ctx.body);
    const word = typeof body.word === "string" ? body.word : "";
    const key = normalisedWord(word);
    if (!key || /\s/.test(word.trim()) || key.length > 60) return fail(ctx, 400, "VALIDATION_ERROR", "word must be one word.");
    const register = typeof body.register === "string" ? body.register : null;
    if (register !== null && !(REGISTERS as readonly string[]).includes(register)) return fail(ctx, 400, "VALIDATION_ERROR", "register is not valid.");
    const all = SYNONYMS[key] ?? [];
    // A chosen register comes first; the others follow so the writer still sees a range.
    const ordered = register ? [...all.filter((x) => x.register === register), ...all.filter((x) => x.register !== register)] : all;
    const native = typeof body.nativeLang === "string" ? body.nativeLang : "";
    const cacheKey = `${user.profile.id}\n${key}\n${register ?? ""}\n${native}`;
    const cached = synonymCache().has(cacheKey);
    synonymCache().add(cacheKey);
    ctx.ok({
      source: word.trim(),
      suggestions: ordered.map((x) => ({ word: x.word, register: x.register, nuance: x.nuance, gloss: "" })),
      cached,
    });
  });
}
