// Finds a run of the writer's native-language (L1) words at the end of the text before
// the caret: where it starts, which language it is, how sure we are and why. A pure
// function of the text and a few signals. It would rather miss a run than flag English,
// names, quotations, citations or code: a false run makes a suggestion overwrite the
// writer's own English.
import { DIACRITICS, LONG_SCRIPTS, SHORT_SCRIPTS, normalizeLanguageCode, scriptLanguage, scriptsOf, type Script } from "../nativeLanguage/l1Client.ts";
import {
  commentContentStart,
  currentLine,
  headingPrefix,
  inInlineCode,
  insideCitationParenthesis,
  isCommentLine,
  quietContext,
  referenceEntryPrefix,
} from "./contexts.ts";
import { detectorLists as lists } from "./lists.ts";
import {
  classifyToken,
  countScriptChars,
  isAmbiguousLoan,
  isCodeLike,
  isCoreWord,
  isFunctionWord,
  isQuoteBearing,
  isQuoteBearingPlain,
  isStrongFunctionWord,
  isWeakFunctionWord,
  looksNative,
  startsUpperCase,
  trimWord,
  type TokenClass,
} from "./words.ts";

export type Evidence = "script" | "diacritic" | "lexicon" | "layout" | "explicit" | "keyboard";

export interface DetectInput {
  /** The caret's text block up to the caret; inline leaves appear as U+FFFC. */
  textBeforeCaret: string;
  l1: string | null;
  /** Empty means English. */
  docLanguage: string;
  /** The writer asked for it (treat as my language). */
  explicit: boolean;
  keyboardLanguage: string | null;
  allowRtl: boolean;
  /** Where, in the block, the writer switched the keyboard to their native language. */
  layoutRunStart?: number;
  /** The writer switches keyboard languages while they write. */
  isSwitcher: boolean;
  context: { composing: boolean; inCode: boolean; inLink: boolean };
}

export interface FragmentRun {
  /** Offsets into `textBeforeCaret`. */
  start: number;
  end: number;
  text: string;
  language: string;
  confidence: number;
  evidence: Evidence[];
  path: "script" | "latin";
}

export type NoRunReason = "code" | "same_language" | "quote" | "references" | "none";

export { quietContext } from "./contexts.ts";

const WINDOW = 600;
const RUN_REACH = 120;
const MAX_NAMES_IN_A_ROW = 3;
const MAX_GAP = 2;
const MAX_TRAILING_NON_L1 = 3;
const EXPLICIT_MAX_WORDS = 12;

interface Token {
  raw: string;
  /** Offsets into the window. */
  start: number;
  end: number;
  word: string;
  lower: string;
  index: number;
}

const HAS_LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const WHITESPACE = /\s/u;
const SENTENCE_ENDS = new Set([".", "!", "?"]);
const CJK_SENTENCE_ENDS = new Set(["。", "！", "？"]);

function sentenceStart(text: string): number {
  for (let i = text.length - 1; i >= 0; i -= 1) {
    const char = text[i]!;
    if (char === "\n" || CJK_SENTENCE_ENDS.has(char)) return i + 1;
    if (WHITESPACE.test(char) && i > 0 && SENTENCE_ENDS.has(text[i - 1]!)) return i + 1;
  }
  return 0;
}

function tokenize(text: string, from: number): Token[] {
  const tokens: Token[] = [];
  let i = from;
  while (i < text.length) {
    while (i < text.length && WHITESPACE.test(text[i]!)) i += 1;
    const start = i;
    while (i < text.length && !WHITESPACE.test(text[i]!)) i += 1;
    if (i > start) {
      const raw = text.slice(start, i);
      const word = trimWord(raw);
      tokens.push({ raw, start, end: i, word, lower: word.toLowerCase(), index: tokens.length });
    }
  }
  return tokens;
}

interface Setting {
  window: string;
  /** Where the window starts in the input text. */
  offset: number;
  l1: string | null;
  docLanguage: string;
}

/** The window and the languages, or the reason there is nothing to look at. */
function prepare(input: DetectInput): Setting | NoRunReason {
  if (input.context.composing || input.context.inCode || input.context.inLink) return "code";
  const docLanguage = normalizeLanguageCode(input.docLanguage) || "en";
  let l1: string | null = normalizeLanguageCode(input.l1) || null;
  if (l1 === "und") l1 = null;
  if (l1 !== null && l1 === docLanguage) {
    if (l1 !== "en") return "same_language";
    l1 = null;
  }
  const quiet = quietContext(input.textBeforeCaret, WINDOW);
  if (quiet) return quiet;
  const offset = Math.max(0, input.textBeforeCaret.length - WINDOW);
  return { window: input.textBeforeCaret.slice(offset), offset, l1, docLanguage };
}

function foreignScripts(setting: Setting, allowRtl: boolean): Script[] {
  const scripts = new Set<Script>(setting.l1 ? LONG_SCRIPTS : SHORT_SCRIPTS);
  if (setting.l1 === "el") scripts.add("greek");
  if (allowRtl) scripts.add("rtl");
  for (const script of scriptsOf(setting.docLanguage)) scripts.delete(script);
  return [...scripts];
}

function sentenceTokens(window: string): Token[] {
  const trimmed = window.trimEnd();
  return tokenize(trimmed, sentenceStart(trimmed));
}

function lastWordToken(tokens: Token[]): Token | null {
  for (let i = tokens.length - 1; i >= 0; i -= 1) if (HAS_LETTER_OR_DIGIT.test(tokens[i]!.raw)) return tokens[i]!;
  return null;
}

/** Why treat as my language found nothing, for the writer's message. */
export function noRunReason(input: DetectInput): NoRunReason {
  const setting = prepare(input);
  if (typeof setting === "string") return setting;
  const last = lastWordToken(sentenceTokens(setting.window));
  if (!last) return "none";
  if (isCodeLike(last.raw)) return "code";
  if (isQuoteBearing(last.raw)) return "quote";
  return "none";
}

export function detectFragment(input: DetectInput): FragmentRun | null {
  const setting = prepare(input);
  if (typeof setting === "string") return null;
  const tokens = sentenceTokens(setting.window);
  const last = lastWordToken(tokens);
  if (!last) return null;
  const scripts = foreignScripts(setting, input.allowRtl);
  const run = countScriptChars(last.raw, scripts) > 0 ? scriptPath(input, setting, tokens, last, scripts) : latinPath(input, setting, tokens, last, scripts);
  if (!run) return null;
  const start = run.start + setting.offset;
  const end = run.end + setting.offset;
  return { ...run, start, end, text: input.textBeforeCaret.slice(start, end) };
}

function isCapitalisedName(token: Token, l1: string | null): boolean {
  return token.index > 0 && l1 !== "de" && startsUpperCase(token.word);
}

// -- Script path: Cyrillic, CJK and the like in an English document

function scriptPath(input: DetectInput, setting: Setting, tokens: Token[], last: Token, scripts: Script[]): FragmentRun | null {
  if (countScriptChars(last.raw, scripts) < 2 && !input.explicit) return null;
  if (isCodeLike(last.raw) || isQuoteBearingPlain(last.raw)) return null;
  let startToken = last;
  let latinInARow = 0;
  for (let i = last.index - 1; i >= 0; i -= 1) {
    const token = tokens[i]!;
    if (token.start < last.end - RUN_REACH || isQuoteBearingPlain(token.raw) || isCodeLike(token.raw)) break;
    if (countScriptChars(token.raw, scripts) > 0) {
      startToken = token;
      latinInARow = 0;
    } else if (/\p{Script=Latin}/u.test(token.raw)) {
      latinInARow += 1;
      if (latinInARow > MAX_NAMES_IN_A_ROW || !isCapitalisedName(token, setting.l1)) break;
    }
  }
  const chars = startToken.raw;
  let first = 0;
  for (const char of chars) {
    if (scripts.some((script) => countScriptChars(char, [script]) > 0)) break;
    first += char.length;
  }
  let startInToken = first;
  // "COVID-вакцина": the Latin part joined by a hyphen belongs to the run.
  if (/[\p{L}\p{N}]-$/u.test(chars.slice(0, first))) {
    const ascii = /[A-Za-z0-9]/u.exec(chars);
    if (ascii) startInToken = ascii.index;
  }
  const start = startToken.start + startInToken;
  const text = setting.window.slice(start, last.end);
  return {
    start,
    end: last.end,
    text,
    language: scriptLanguage(text, setting.l1),
    confidence: input.explicit ? 1 : 0.95,
    evidence: input.explicit ? ["script", "explicit"] : ["script"],
    path: "script",
  };
}

// -- Latin path: Spanish, German, Polish… in an English document

function setPhraseTokens(tokens: Token[]): Set<number> {
  const inside = new Set<number>();
  const norm = (token: Token) => token.lower.replace(/’/gu, "'");
  for (const token of tokens) {
    const candidates = lists.setPhrases.get(norm(token));
    if (!candidates) continue;
    for (const phrase of candidates) {
      if (phrase.every((word, k) => tokens[token.index + k] !== undefined && norm(tokens[token.index + k]!) === word)) {
        for (let k = 0; k < phrase.length; k += 1) inside.add(token.index + k);
      }
    }
  }
  return inside;
}

/** The line's own start: past a comment marker, a heading number or a reference entry's author. */
function lineChecks(line: string, explicit: boolean): { blocked: boolean; contentStart: number } {
  if (!explicit) {
    const blocked =
      insideCitationParenthesis(line) || referenceEntryPrefix(line) !== -1 || inInlineCode(line) || isCommentLine(line) || headingPrefix(line) !== -1;
    return { blocked, contentStart: 0 };
  }
  return { blocked: false, contentStart: Math.max(0, commentContentStart(line), headingPrefix(line), referenceEntryPrefix(line)) };
}

function latinPath(input: DetectInput, setting: Setting, tokens: Token[], last: Token, scripts: Script[]): FragmentRun | null {
  const l1 = setting.l1;
  const explicit = input.explicit;
  const hasTable = l1 !== null && DIACRITICS[l1] !== undefined;
  const keyboard = normalizeLanguageCode(input.keyboardLanguage);
  const layoutRunStart = input.layoutRunStart === undefined ? undefined : input.layoutRunStart - setting.offset;
  const layoutOn = input.isSwitcher && layoutRunStart !== undefined;
  if (!(hasTable || explicit)) return null;
  if (!explicit && !(l1 !== null && keyboard === l1 && layoutOn)) return null;
  const language = l1 ?? "und";

  // Classes, with borrowed phrases counted English.
  const phrases = setPhraseTokens(tokens);
  const classes: TokenClass[] = tokens.map((token) => (phrases.has(token.index) ? "enStrong" : classifyToken(token.raw, language, scripts)));
  const fn = (token: Token | undefined) => token !== undefined && isFunctionWord(token.word, language);
  const vouches = (token: Token | undefined) =>
    fn(token) && !lists.shortEnglish.has(token!.lower) && !lists.articles.has(token!.lower);
  for (const token of tokens) {
    if (classes[token.index] !== "l1Weak" || !isAmbiguousLoan(token.lower)) continue;
    const before = tokens[token.index - 1];
    const beforeArticle = before && lists.articles.has(before.lower) ? tokens[token.index - 2] : undefined;
    if (vouches(before) || vouches(beforeArticle) || vouches(tokens[token.index + 1])) classes[token.index] = "l1Strong";
  }
  const classOf = (token: Token) => classes[token.index]!;
  const isName = (token: Token) => isCapitalisedName(token, l1);

  // The current line: code, comments, headings and reference entries are not prose.
  const lineStart = setting.window.lastIndexOf("\n") + 1;
  const line = currentLine(setting.window);
  const checks = lineChecks(line, explicit);
  if (checks.blocked) return null;
  let floor = 0;
  if (explicit) {
    const contentStart = lineStart + checks.contentStart;
    const first = tokens.find((token) => token.start >= contentStart);
    if (!first || first.index > last.index) return null;
    floor = first.index;
  }

  const lastClass = classOf(last);
  if (lastClass === "stop" || isQuoteBearing(last.raw)) return null;
  if (!explicit && (lastClass === "enStrong" || isName(last))) return null;

  // How far back the run may reach.
  let candidate = last.index;
  let namesInARow = 0;
  for (let i = last.index - 1; i >= floor; i -= 1) {
    const token = tokens[i]!;
    const kind = classOf(token);
    if (token.start < last.end - RUN_REACH || isQuoteBearing(token.raw) || kind === "stop" || kind === "enStrong") break;
    if (isName(token)) {
      namesInARow += 1;
      if (namesInARow > MAX_NAMES_IN_A_ROW) break;
      continue;
    }
    candidate = i;
    namesInARow = 0;
  }

  // The keyboard switch: words typed after it are native-language words.
  let layoutAnchor: number | null = null;
  if (layoutOn) {
    let moved = candidate;
    while (moved <= last.index && tokens[moved]!.start < layoutRunStart!) moved += 1;
    if (moved > last.index) {
      if (!explicit) return null;
    } else {
      candidate = moved;
      if (tokens.length > 0 && layoutRunStart! > tokens[0]!.start) layoutAnchor = moved;
    }
  }

  const isL1 = (token: Token) => {
    const kind = classOf(token);
    return (
      (layoutAnchor !== null && token.index >= layoutAnchor) ||
      (explicit && token.index === last.index) ||
      kind === "l1Strong" ||
      kind === "l1Weak" ||
      fn(token) ||
      isCoreWord(token.word, language)
    );
  };

  // Where the run starts: native words, with short gaps of words that could be native too.
  let runStart: number | null = null;
  let gap = 0;
  for (let i = last.index; i >= candidate; i -= 1) {
    const token = tokens[i]!;
    if (i !== last.index && isName(token)) continue;
    if (isL1(token)) {
      runStart = i;
      gap = 0;
      continue;
    }
    gap += 1;
    if (runStart === null) {
      if (gap > MAX_TRAILING_NON_L1 || !looksNative(token.word, language)) return null;
    } else if (gap > MAX_GAP) {
      break;
    }
  }
  if (runStart === null) return null;

  // A short word that English shares ("a", "no", "come") opens a run only where a sentence or clause does.
  const ambiguous = (token: Token) => lists.ambiguousShort.has(token.lower);
  if (ambiguous(tokens[runStart]!)) {
    const next = tokens[runStart + 1];
    const before = tokens[runStart - 1];
    const keep =
      runStart === candidate &&
      next !== undefined &&
      next.index <= last.index &&
      isL1(next) &&
      !ambiguous(next) &&
      (runStart === 0 || (before !== undefined && (lists.leadIn.has(before.lower) || isQuoteBearing(before.raw))));
    if (!keep) {
      while (runStart < last.index && (ambiguous(tokens[runStart]!) || !isL1(tokens[runStart]!))) runStart += 1;
      if (!explicit && ambiguous(tokens[runStart]!)) return null;
    }
  }

  const capitalArticleOrFunction = (token: Token | undefined) =>
    token !== undefined && token.word !== "I" && startsUpperCase(token.word) && (lists.articles.has(token.lower) || fn(token));
  if (!explicit) {
    if (runStart >= 2 && capitalArticleOrFunction(tokens[runStart - 1])) return null;
    if (runStart > 0) {
      if (capitalArticleOrFunction(tokens[runStart])) return null;
      if (l1 === "de" && lists.germanArticles.has(tokens[runStart]!.lower)) {
        const rest = tokens.slice(runStart + 1, last.index + 1);
        if (rest.length >= 2 && rest.length <= 3 && rest.every((token) => startsUpperCase(token.word))) return null;
      }
    }
  }

  if (explicit) {
    if (floor < runStart) {
      const passes = (token: Token) => classOf(token) !== "stop" && classOf(token) !== "enStrong" && !isQuoteBearing(token.raw);
      const between = tokens.slice(floor, runStart);
      if (runStart - floor <= 2 && between.every(passes)) {
        runStart = floor;
      } else {
        for (let steps = 0; steps < 2 && runStart > floor; steps += 1) {
          const token = tokens[runStart - 1]!;
          if (!passes(token) || isName(token) || !looksNative(token.word, language)) break;
          runStart -= 1;
        }
      }
    }
    runStart = Math.max(runStart, last.index - EXPLICIT_MAX_WORDS + 1);
  }

  const runTokens = tokens.slice(runStart, last.index + 1);
  const scored = runTokens.filter((token) => !(token.index !== last.index && isName(token)));
  const german = l1 === "de";
  const lowerStrong = scored.some((token) => classOf(token) === "l1Strong" && !startsUpperCase(token.word));
  let diacritic = 0;
  let combined = 0;
  let signs = 0;
  let lexicalHits = 0;
  let germanBonus = 0;
  let ambiguousLoanScored = false;
  for (const token of scored) {
    const kind = classOf(token);
    const capital = startsUpperCase(token.word);
    let points = 0;
    const loan = kind === "l1Weak" && isAmbiguousLoan(token.lower);
    if (kind === "l1Strong") points = capital ? (german && !lowerStrong ? 0 : 0.5) : 1;
    else if (kind === "l1Weak") {
      points = german && capital && !lowerStrong ? 0 : 0.5;
      if (loan) {
        if (ambiguousLoanScored) points = 0;
        ambiguousLoanScored = true;
      }
    }
    if (german && kind === "l1Strong" && capital && points === 0) germanBonus += 0.5;
    let lex = 0;
    let lexSigns = 0;
    if (isCoreWord(token.word, language)) {
      lex = 0.5;
      lexSigns = 1;
    } else if (german && capital) {
      const before = tokens[token.index - 1];
      if (before && lists.germanArticles.has(before.lower)) {
        lex = 0.5;
        lexSigns = 2;
      }
    }
    diacritic += points;
    if (lex > 0) lexicalHits += 1;
    if (points > 0 || lex > 0) signs += Math.max(1, lexSigns);
    combined += loan ? lex : Math.max(points, lex);
  }
  const diacriticAnchor = diacritic >= 1;
  const lexiconAnchor = !diacriticAnchor && lexicalHits >= 1 && signs >= 2 && combined + germanBonus >= 1;

  if (!explicit && diacriticAnchor && !lexiconAnchor) {
    const wordTokens = runTokens.filter((token) => HAS_LETTER_OR_DIGIT.test(token.raw));
    const strongFunction = wordTokens.some((token) => isStrongFunctionWord(token.word, language));
    if (wordTokens.length < 2 && !strongFunction) return null;
    const before = tokens[runStart - 1];
    if (!strongFunction && wordTokens.length <= 3 && before) {
      const named = lists.namingContext.has(before.lower);
      const capitalBefore = before.word !== "I" && before.index > 0 && startsUpperCase(before.word);
      const weakPair = runTokens.length === 2 && isWeakFunctionWord(runTokens[0]!.word, language);
      if (named || capitalBefore || weakPair) return null;
    }
  }

  const layoutAnchored = layoutAnchor !== null;
  if (!explicit && layoutAnchored && !diacriticAnchor && !lexiconAnchor) {
    const beforeAnchor = tokens[layoutAnchor! - 1];
    if (runStart > layoutAnchor! || (beforeAnchor && lists.namingContext.has(beforeAnchor.lower))) return null;
  }

  const evidence: Evidence[] = [];
  if (diacriticAnchor) evidence.push("diacritic");
  if (lexiconAnchor) evidence.push("lexicon");
  if (layoutAnchored) evidence.push("layout");
  if (explicit) evidence.push("explicit");
  if (evidence.length === 0) return null;
  if (!explicit) evidence.push("keyboard");
  const twoAnchors = (diacriticAnchor || lexiconAnchor) && layoutAnchored;
  const start = tokens[runStart]!.start;
  return {
    start,
    end: last.end,
    text: setting.window.slice(start, last.end),
    language,
    confidence: explicit ? 1 : twoAnchors ? 0.95 : 0.85,
    evidence,
    path: "latin",
  };
}
