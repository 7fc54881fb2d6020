import { describe, expect, it } from "vitest";
import {
  acceptedCode,
  browserLanguages,
  clientHint,
  detectL1,
  effectiveL1,
  guessNativeLanguage,
  languageDisplayName,
  normalizeLanguageCode,
  scriptLanguage,
  targetLanguageOptions,
} from "./l1Client.ts";
import { hasLexicon, lexiconScore } from "./languageLexicon.ts";

describe("language codes", () => {
  it.each([
    ["pt-BR", "pt", "pt"],
    [" ES_es ", "es", "es"],
    ["auto", "", null],
    ["", "", null],
    ["und", "und", null],
    ["x", "x", null],
    ["1234", "1234", null],
    ["haw", "haw", "haw"],
  ])("%j normalises to %j and is accepted as %j", (input, normal, accepted) => {
    expect(normalizeLanguageCode(input)).toBe(normal);
    expect(acceptedCode(input)).toBe(accepted);
  });
});

describe("detected and effective native language", () => {
  it.each([
    { name: "keyboard first", keyboard: "ru", browser: ["es-ES"], stored: "de", detected: "ru" },
    { name: "an English keyboard falls to the browser", keyboard: "en", browser: ["en-US", "es-ES"], stored: null, detected: "es" },
    { name: "English-only browser falls back to the stored value", keyboard: null, browser: ["en-US"], stored: "pl", detected: "pl" },
    { name: "nothing known", keyboard: null, browser: ["en-US"], stored: null, detected: null },
  ])("$name", ({ keyboard, browser, stored, detected }) => {
    expect(detectL1(keyboard, browser, stored)).toBe(detected);
  });

  it.each([
    { name: "the profile wins", profile: "uk", detected: "es", keyboard: "ru", l1: "uk" },
    { name: "profile en with an en keyboard: none, whatever the browser", profile: "en", detected: "es", keyboard: "en", l1: null },
    { name: "profile en with a Spanish keyboard", profile: "en", detected: null, keyboard: "es-ES", l1: "es" },
    { name: "profile other means none: detected", profile: " Other ", detected: "tr", keyboard: null, l1: "tr" },
    { name: "no profile: detected", profile: null, detected: "fr", keyboard: null, l1: "fr" },
    { name: "an unusable profile value: detected", profile: "12", detected: "fr", keyboard: null, l1: "fr" },
  ])("$name", ({ profile, detected, keyboard, l1 }) => {
    expect(effectiveL1(profile, detected, keyboard)).toBe(l1);
  });

  it("reads the browser's list, or its single language when the list is empty", () => {
    expect(browserLanguages({ languages: ["en-US", "", "es"], language: "de" })).toEqual(["en-US", "es"]);
    expect(browserLanguages({ languages: [], language: "de" })).toEqual(["de"]);
  });
});

describe("script language", () => {
  it.each([
    ["Привіт, як справи", "es", "uk"],
    ["Ещё раз", null, "ru"],
    ["привет мир", "ru", "ru"],
    ["привет мир", "bg", "bg"],
    ["привет мир", "es", "und"],
    ["привет мир", null, "und"],
    ["こんにちは", "zh", "ja"],
    ["안녕하세요", null, "ko"],
    ["你好", "zh", "zh"],
    ["hola amigo", "es", "und"],
  ])("%j with hint %j is %j", (text, hint, language) => {
    expect(scriptLanguage(text, hint)).toBe(language);
  });
});

describe("lexicon score", () => {
  it.each([
    ["gracias gracias", "es", 1],
    ["por favor", "es", 2],
    ["Hola, ¿qué tal? Gracias por todo", "es", 3],
    ["the cat and the dog", "en", 3],
    ["Bună ziua, vreau să plătesc", "ro", 5],
    ["", "es", 0],
    ["hello", "ja", 0],
    ["graciasgracias", "es", 0],
  ])("%j in %s scores %d", (text, language, score) => {
    expect(lexiconScore(text, language)).toBe(score);
  });

  it("knows exactly the ten languages of its tables", () => {
    expect(["en", "es", "fr", "de", "it", "pl", "cs", "hr", "tr", "ro"].every(hasLexicon)).toBe(true);
    expect(hasLexicon("ru")).toBe(false);
  });
});

describe("request hint of the desktop shell", () => {
  it.each([
    { desktop: false, ua: "X11; Linux", keyboard: "es", hint: null },
    { desktop: true, ua: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit", keyboard: "es-ES", hint: { surface: "desktop_app_macos", keyboard_language: "es", keyboard_source: "os" } },
    { desktop: true, ua: "Mozilla/5.0 (WINDOWS NT 10.0)", keyboard: null, hint: { surface: "desktop_app_windows" } },
    { desktop: true, ua: "Macintosh", keyboard: "und", hint: { surface: "desktop_app_macos" } },
  ])("desktop $desktop, $ua, keyboard $keyboard", ({ desktop, ua, keyboard, hint }) => {
    expect(clientHint(keyboard, { desktop, userAgent: ua })).toEqual(hint);
  });
});

describe("choices of the onboarding screens", () => {
  it("guesses the first non-English browser language among the choices", () => {
    expect(guessNativeLanguage(["en-US", "xx", "pt-BR", "es"])).toBe("pt");
    expect(guessNativeLanguage(["en-GB"])).toBe("en");
    expect(guessNativeLanguage(["xx"])).toBeNull();
  });

  it("leaves the native language out of the targets, English always in", () => {
    expect(targetLanguageOptions("es").map((l) => l.code)).not.toContain("es");
    expect(targetLanguageOptions("en").map((l) => l.code)).toContain("en");
  });

  it("names a language in the interface locale, or gives back what it cannot name", () => {
    expect(languageDisplayName("es-MX", "en")).toBe("Spanish");
    expect(languageDisplayName("und", "en")).toBe("und");
    expect(languageDisplayName("", "en")).toBe("");
  });
});
