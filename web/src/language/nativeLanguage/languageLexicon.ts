// A small lexicon of greetings and function words in ten languages: enough to tell
// whether a short fragment is written in a given language, without a model.

const GREETINGS: Readonly<Record<string, readonly string[]>> = {
  en: ["hello", "hi", "hey", "thanks", "thank you", "please", "sorry", "welcome", "good morning"],
  es: ["hola", "gracias", "por favor", "lo siento", "bienvenido", "buenos días", "qué", "cómo"],
  fr: ["bonjour", "bonsoir", "salut", "merci", "s'il vous plaît", "pardon", "bienvenue", "au revoir"],
  de: ["hallo", "guten tag", "danke", "bitte", "entschuldigung", "willkommen", "tschüss"],
  it: ["ciao", "grazie", "prego", "mi dispiace", "benvenuto", "buongiorno", "arrivederci"],
  pl: ["cześć", "dziękuję", "proszę", "przepraszam", "dzień dobry", "do widzenia", "witaj"],
  cs: ["ahoj", "děkuji", "prosím", "promiňte", "dobrý den", "na shledanou", "vítejte"],
  hr: ["bok", "hvala", "molim", "oprostite", "dobar dan", "doviđenja", "dobrodošli"],
  tr: ["merhaba", "teşekkürler", "lütfen", "özür dilerim", "hoş geldin", "güle güle"],
  ro: [
    "bună", "buna", "bună ziua", "buna ziua", "bună dimineața", "bună dimineaţa", "buna dimineata", "bună seara",
    "buna seara", "noapte bună", "noapte buna", "mulțumesc", "mulţumesc", "multumesc", "vă rog", "va rog", "te rog",
    "unde", "mâine", "scuze", "la revedere", "bine ai venit",
  ],
};

const FUNCTION_WORDS: Readonly<Record<string, readonly string[]>> = {
  en: ["the", "and", "for", "with", "this", "that", "from", "into"],
  es: ["que", "para", "con", "como", "una", "este", "esta", "pero"],
  fr: ["que", "pour", "avec", "dans", "une", "pas", "des", "est"],
  de: ["und", "der", "die", "das", "mit", "eine", "nicht", "für"],
  it: ["che", "per", "con", "una", "non", "sono", "come", "questo"],
  pl: ["jak", "nie", "ale", "czy", "gdzie", "kiedy", "dlaczego", "bardzo"],
  cs: ["ale", "nebo", "proč", "kdy", "kde", "jak", "dobrý", "protože"],
  hr: ["hvala", "kako", "zašto", "kada", "gdje", "dobar", "ovo", "ali"],
  tr: ["nasıl", "neden", "nerede", "ama", "veya", "için", "ile", "çok"],
  ro: [
    "pentru", "este", "acest", "această", "aceasta", "acesta", "sunt", "dacă", "daca", "când", "cand", "foarte", "despre",
    "între", "intre", "către", "după", "și", "şi", "să", "că", "fost", "iar", "prin", "ceva", "aici", "atunci", "mult",
    "toate", "acum", "trebuie", "fiecare", "asupra", "unei", "unui", "aceste", "astfel", "poate", "vreau", "niciun",
  ],
};

const FUNCTION_WORD_SETS = new Map(Object.entries(FUNCTION_WORDS).map(([language, words]) => [language, new Set(words)]));

const GENERAL_ACCENTS = /[áàéèêëíìïóòôöúùûüçñãõœơưđ\u1ea0-\u1ef9]/u;
const ROMANIAN_LETTERS = /[\u0103\u0219\u021b\u0163]/u;

export function hasLexicon(language: string): boolean {
  return language in GREETINGS;
}

function countWords(text: string): number {
  return text.split(/\s+/).filter(Boolean).length;
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/**
 * A phrase's occurrences bounded by the text's ends or by a character that is not a
 * Latin letter, digit or underscore. The match takes the boundary that ends it, so it
 * cannot also start the next one: "gracias gracias" holds one.
 */
const greetingPatterns = new Map<string, RegExp>();
function greetingOccurrences(text: string, phrase: string): number {
  let pattern = greetingPatterns.get(phrase);
  if (!pattern) {
    pattern = new RegExp(`(?:^|[^A-Za-z0-9_])${escapeRegExp(phrase)}(?:[^A-Za-z0-9_]|$)`, "g");
    greetingPatterns.set(phrase, pattern);
  }
  pattern.lastIndex = 0;
  return text.match(pattern)?.length ?? 0;
}

/** How many words of `text` the lexicon recognises as `language`, at most its word count. */
export function lexiconScore(text: string, language: string): number {
  const words = countWords(text);
  if (words === 0 || !hasLexicon(language)) return 0;
  const lower = text.normalize("NFC").toLowerCase();
  let points = 0;
  for (const phrase of GREETINGS[language]!) points += greetingOccurrences(lower, phrase) * countWords(phrase);
  const functionWords = FUNCTION_WORD_SETS.get(language)!;
  let functionHits = 0;
  for (const token of lower.split(/[^\p{L}]+/u)) {
    if (token.length > 1 && functionWords.has(token)) functionHits++;
  }
  points += functionHits;
  if (language === "ro" && functionHits > 0 && !GENERAL_ACCENTS.test(lower)) {
    for (const word of text.normalize("NFC").split(/\s+/)) {
      const bare = word.replace(/^[^\p{L}]+|[^\p{L}]+$/gu, "");
      if ([...bare].length <= 1 || bare[0] !== bare[0]!.toLowerCase()) continue;
      if (ROMANIAN_LETTERS.test(bare) && !functionWords.has(bare)) points++;
    }
  }
  return Math.min(points, words);
}
