import { describe, expect, it } from "vitest";
import { compareTexts, compareVersionWithCurrent, htmlToComparableText } from "./versionDiff.ts";

describe("version comparison", () => {
  it("turns HTML into text with line breaks for blocks and decoded entities", () => {
    expect(htmlToComparableText("<h1>T</h1><p>a&nbsp;&amp;&lt;b&gt; </p ><P>c<br>d</P><p></p><p></p><p>e</p>")).toBe("T\na &<b>\nc\nd\n\ne");
  });

  it("marks removed and added words, removal first on ties", () => {
    expect(compareTexts("the quick brown fox", "the slow brown dog")).toEqual([
      { kind: "equal", text: "the" },
      { kind: "remove", text: "quick" },
      { kind: "add", text: "slow" },
      { kind: "equal", text: "brown" },
      { kind: "remove", text: "fox" },
      { kind: "add", text: "dog" },
    ]);
    expect(compareVersionWithCurrent("<p>same text</p>", "<p>same text</p>")).toEqual([{ kind: "equal", text: "same text" }]);
    expect(compareTexts("", "")).toEqual([]);
  });

  it("compares lines when the word table would exceed two million cells", () => {
    const words = (n: number, w: string) => Array.from({ length: n }, (_, i) => `${w}${i % 50}`).join(" ");
    const a = `${words(1000, "a")}\n${words(1000, "b")}`;
    const b = `${words(1000, "a")}\n${words(1000, "c")}`;
    expect(compareTexts(a, b).map((r) => r.kind)).toEqual(["equal", "remove", "add"]);
    const small = compareTexts(words(1000, "a"), words(1000, "a"));
    expect(small).toEqual([{ kind: "equal", text: words(1000, "a") }]);
  });
});
