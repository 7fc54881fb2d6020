// Scripted answers of the writing services in Cyrillic, CJK and emoji, so that a
// client that counts bytes as characters, or splits a surrogate pair, shows it.
// Offsets count UTF-16 code units, as the server's do (and JavaScript strings).

export const TRANSLATIONS: Record<string, Record<string, string>> = {
  "hello world": { ru: "Привет, мир 🌍", uk: "Привіт, світе 🌍", zh: "你好，世界 🌏", es: "Hola, mundo 🌎" },
  "hello from the terminal": { ru: "Привет из терминала 🖥️", zh: "来自终端的问候 🖥️" },
  "привет, мир": { en: "Hello, world 👋", zh: "你好，世界 👋" },
  "你好，世界": { en: "Hello, world 🌏", ru: "Привет, мир 🌏" },
};

export const PARAPHRASES: Record<string, string> = {
  "hello world": "Greetings to the whole world 🌍 — 大家好",
  "привет, мир": "Здравствуй, мир 👋",
  "我想说": "我想指出 ✍️",
};

export interface PhraseMatch {
  offset: number;
  length: number;
  message: string;
  replacements: string[];
}

// A misspelt Russian word (JavaScript's \b knows only ASCII letters) and a doubled
// Chinese particle.
const GRAMMAR_RULES: Array<{ pattern: RegExp; message: string; replacement: string }> = [
  { pattern: /(?<!\p{L})превет(?!\p{L})/gu, message: "Possible spelling mistake.", replacement: "привет" },
  { pattern: /的的/gu, message: "Repeated particle.", replacement: "的" },
];

export function phraseGrammarMatches(text: string): PhraseMatch[] {
  const matches: PhraseMatch[] = [];
  for (const rule of GRAMMAR_RULES) {
    for (const m of text.matchAll(rule.pattern)) {
      matches.push({ offset: m.index, length: m[0].length, message: rule.message, replacements: [rule.replacement] });
    }
  }
  return matches;
}
