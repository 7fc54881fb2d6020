import { describe, expect, it } from "vitest";
import { detectFragment, noRunReason, type DetectInput } from "./detector.ts";
import { hasNativeShape, looksNative, classifyToken } from "./words.ts";
import { ENGLISH_ACADEMIC, NATIVE_SLIPS } from "./fixtures/corpora.ts";

const LATIN_L1S = ["es", "de", "pl", "tr", "pt", "ro", "cs", "vi", "fr", "it"];

function input(text: string, l1: string | null, extra: Partial<DetectInput> = {}): DetectInput {
  return {
    textBeforeCaret: text,
    l1,
    docLanguage: "",
    explicit: false,
    keyboardLanguage: null,
    allowRtl: false,
    isSwitcher: false,
    context: { composing: false, inCode: false, inLink: false },
    ...extra,
  };
}

/** A writer who switches keyboards and has typed the whole block in their native layout. */
const switcher = (text: string, l1: string, layoutRunStart = 0): DetectInput =>
  input(text, l1, { keyboardLanguage: l1, isSwitcher: true, layoutRunStart });

const explicit = (text: string, l1: string | null): DetectInput => input(text, l1, { explicit: true });

describe("the writer's examples", () => {
  it.each([
    ["a Spanish slip after English, on request", explicit("…the results were muy buenos", "es"), "muy buenos"],
    ["Cyrillic in an English sentence", input("The model predicts это очень важно", "ru"), "это очень важно"],
    ["a Cyrillic run continues across a capitalised Latin name", input("Мы думаем, что Paris очень", "ru"), "Мы думаем, что Paris очень"],
    ["Latin words that are not names end a Cyrillic run", input("Мы видим the main results очень", "ru"), "очень"],
    ["Cyrillic with English L1 and document: only the script counts", input("The answer was очень хорошо", "en"), "очень хорошо"],
    ["English L1 and document: no Latin run", input("The answer was muy bueno", "en", { keyboardLanguage: "en", isSwitcher: true, layoutRunStart: 0 }), null],
    ["I ordered jamón ibérico: a dish after a naming verb", switcher("I ordered jamón ibérico", "es"), null],
    ["die Summer Songs: a German article and two capitalised words", switcher("We listened to die Summer Songs", "de"), null],
    ["a reference entry line", switcher("[3] García, J. que es muy importante", "es"), null],
    ["a heading line", switcher("Chapter 2: que es muy importante para nosotros", "es"), null],
    ["an explicit request on a reference line starts after the prefix", explicit("[3] García, J. muy buenos", "es"), "muy buenos"],
    ["an explicit request on a heading line starts after the prefix", explicit("Chapter 2: muy buenos resultados", "es"), "muy buenos resultados"],
    ["inside an open curly quotation", explicit("She wrote “los resultados son muy buenos", "es"), null],
    ["inside open guillemets", explicit("Le slogan «nous sommes très", "fr"), null],
    ["after a References heading", explicit("Intro text\nReferences\nGarcía, los resultados son muy buenos", "es"), null],
    ["an apostrophe inside l'école opens no quotation", explicit("The pupils said l'école est très belle", "fr"), "l'école est très belle"],
    ["a keyboard switch mid-sentence marks the run", switcher("In this paper, the results were muy buenos", "es", 32), "muy buenos"],
    ["a lexicon anchor: three Spanish core words", switcher("We think que es muy importante", "es"), "que es muy importante"],
    ["while composing nothing is read", input("The model predicts это очень важно", "ru", { context: { composing: true, inCode: false, inLink: false } }), null],
    ["in a link nothing is read", input("The model predicts это очень важно", "ru", { context: { composing: false, inCode: false, inLink: true } }), null],
    ["a Ukrainian run is labelled by its letters, whatever the hint", input("We found що це дуже цікаво і важливо", "ru"), "що це дуже цікаво і важливо"],
  ])("%s", (_name, request, expected) => {
    const run = detectFragment(request);
    expect(run?.text ?? null).toBe(expected);
  });

  it("labels the Ukrainian run uk and a Cyrillic run without marker letters by the hint", () => {
    expect(detectFragment(input("We found що це дуже цікаво і важливо", "ru"))?.language).toBe("uk");
    expect(detectFragment(input("The model predicts это очень важно", "ru"))?.language).toBe("ru");
  });

  it("gives the confidence of its anchors", () => {
    expect(detectFragment(explicit("…the results were muy buenos", "es"))).toMatchObject({ confidence: 1, evidence: ["explicit"], path: "latin" });
    expect(detectFragment(switcher("In this paper, the results were muy buenos", "es", 32))).toMatchObject({ confidence: 0.85, evidence: ["layout", "keyboard"] });
    expect(detectFragment(switcher("In this paper, we think que es muy importante", "es", 24))).toMatchObject({
      confidence: 0.95,
      evidence: ["lexicon", "layout", "keyboard"],
    });
    expect(detectFragment(input("The model predicts это очень важно", "ru"))).toMatchObject({ confidence: 0.95, evidence: ["script"], path: "script" });
  });

  it("keeps an explicit run to its last twelve words", () => {
    const words = "que la mayoría de los estudiantes de la universidad prefieren que las clases sean en línea para todos".split(" ");
    const run = detectFragment(explicit(words.join(" "), "es"));
    expect(run?.text.split(" ")).toEqual(words.slice(-12));
  });
});

describe("why treat as my language found nothing", () => {
  it.each([
    ["code", input("it is muy bueno", "es", { context: { composing: false, inCode: true, inLink: false } })],
    ["same_language", input("texto en español", "es", { docLanguage: "es" })],
    ["quote", input("She said “muy bueno", "es")],
    ["references", input("References\nGarcía, muy bueno", "es")],
    ["code", input("see src/index.ts", "es")],
    ["quote", input("the word “bueno”", "es")],
    ["none", input("   ", "es")],
  ])("%s", (reason, request) => {
    expect(noRunReason(request)).toBe(reason);
  });
});

describe("English academic writing is never a native-language run", () => {
  it.each(LATIN_L1S)("for a writer whose first language is %s, typing on their native layout", (l1) => {
    const flagged = ENGLISH_ACADEMIC.map((sentence) => [sentence, detectFragment(switcher(sentence, l1))?.text] as const).filter(([, run]) => run);
    expect(flagged).toEqual([]);
  });

  it("has a corpus of about 150 sentences", () => {
    expect(ENGLISH_ACADEMIC.length).toBeGreaterThanOrEqual(150);
  });
});

describe("native slips are found", () => {
  const cases = Object.entries(NATIVE_SLIPS).flatMap(([l1, slips]) => slips.map(([text, run]) => [l1, text, run] as const));
  it.each(cases)("%s: %s", (l1, text, run) => {
    expect(detectFragment(switcher(text, l1))?.text).toBe(run);
    expect(detectFragment(explicit(text, l1))?.text.endsWith(run)).toBe(true);
  });
});

describe("word lists", () => {
  it("the Spanish shape leaves English -ar words alone", () => {
    for (const word of ["similar", "regular", "cellar", "grammar", "sugar", "seminar"]) expect(hasNativeShape(word, "es"), word).toBe(false);
    expect(hasNativeShape("hablar", "es")).toBe(true);
  });

  it("English words with foreign endings never look native, a word in no list may", () => {
    expect(looksNative("rapido", "es")).toBe(true);
    expect(looksNative("tomato", "es")).toBe(false);
    expect(looksNative("piano", "es")).toBe(false);
  });

  it("borrowed phrases and loans count as English, other accented words by their accents", () => {
    expect(detectFragment(switcher("for dessert we had crème brûlée", "fr"))).toBeNull();
    expect(detectFragment(switcher("the participants felt déjà vu", "fr"))).toBeNull();
    expect(classifyToken("déjà", "fr")).toBe("l1Weak");
    expect(classifyToken("forêt", "fr")).toBe("l1Weak");
    expect(classifyToken("crème", "fr")).toBe("enStrong");
  });

  it("die is no English word, so a German writer's die is evidence", () => {
    expect(classifyToken("die", "de")).not.toBe("enStrong");
  });
});

describe("any text", () => {
  const alphabet = ["a", "é", "ñ", "ß", " ", " ", ".", ",", "“", "'", "(", ")", "\n", "ж", "中", "1", "-", "`", "#", "/", "Q", "\uFFFC", "«"];
  function randomText(seed: number, length: number): string {
    let state = seed;
    let text = "";
    for (let i = 0; i < length; i += 1) {
      state = (state * 1103515245 + 12345) % 2 ** 31;
      text += alphabet[state % alphabet.length];
    }
    return text;
  }

  it("never throws, and a run is the slice it claims to be", () => {
    for (let seed = 1; seed <= 300; seed += 1) {
      const text = randomText(seed, 20 + (seed % 700));
      for (const l1 of ["es", "ru", "de", null]) {
        for (const request of [input(text, l1), explicit(text, l1), switcher(text, l1 ?? "es", seed % text.length)]) {
          const run = detectFragment(request);
          if (run) {
            expect(run.text).toBe(text.slice(run.start, run.end));
            expect(run.end).toBeLessThanOrEqual(text.length);
          }
          expect(typeof noRunReason(request)).toBe("string");
        }
      }
    }
  });
});
