import { describe, expect, it } from "vitest";
import {
  browserInterfaceLanguage,
  normalizeWritingLanguage,
  normalizeWritingLanguageOrAuto,
  writingLanguageFlag,
  writingLanguageLabel,
  writingLanguageNativeName,
} from "./languages.ts";

describe("language choice", () => {
  it.each([
    [["de-DE", "ru-RU"], "ru"],
    [["en-GB", "ru"], "en"],
    [["pt-BR"], "en"],
    [["zh_TW", "es"], "zh"],
    [[], "en"],
  ])("browser languages %j start the interface in %s", (preferred, expected) => {
    expect(browserInterfaceLanguage(preferred)).toBe(expected);
  });

  it.each([
    ["pt_BR", "en", "en"],
    ["zh-Hant", "zh", "zh"],
    [" DE-at ", "de", "de"],
    ["AUTO", "en", "auto"],
    ["", "en", "en"],
  ])("writing language %j normalises to %s (%s keeping auto)", (tag, plain, withAuto) => {
    expect(normalizeWritingLanguage(tag)).toBe(plain);
    expect(normalizeWritingLanguageOrAuto(tag)).toBe(withAuto);
  });

  it("names writing languages, answering unknown codes with the globe and the code itself", () => {
    expect([writingLanguageLabel("el"), writingLanguageNativeName("el"), writingLanguageFlag("uk")]).toEqual([
      "Greek",
      "Ελληνικά",
      "🇺🇦",
    ]);
    expect([writingLanguageLabel("xx"), writingLanguageNativeName("xx"), writingLanguageFlag("auto")]).toEqual([
      "xx",
      "xx",
      "🌐",
    ]);
  });
});
