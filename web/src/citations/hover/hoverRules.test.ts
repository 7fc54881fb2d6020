import { describe, expect, it } from "vitest";
import { authorLine, compactCount, sourceLink } from "./hoverRules.ts";

describe("the hover card's texts", () => {
  it.each([
    [999, "999"],
    [1843, "1.8k"],
    [9999, "9.9k"],
    [15400, "15k"],
    [2_150_000, "2.1M"],
  ])("%i citations read %s", (n, text) => {
    expect(compactCount(n)).toBe(text);
  });

  it("writes one, two and many authors", () => {
    expect(authorLine([{ last: "Lee", first: "Min-jung" }])).toBe("Lee, M.");
    expect(authorLine([{ last: "Lee", first: "Min" }, { last: "Park", first: "Sun" }])).toBe("Lee, M. & Park, S.");
    expect(authorLine([{ last: "WHO", first: "•" }, { last: "B", first: "" }, { last: "C", first: "" }])).toBe("WHO et al.");
  });

  it("links only http(s) addresses, else the DOI", () => {
    expect(sourceLink("javascript:alert(1)", null)).toBeNull();
    expect(sourceLink("javascript:alert(1)", "10.1000/x y")).toBeNull();
    expect(sourceLink("ftp://example.org", "10.1000/abc")).toBe("https://doi.org/10.1000/abc");
    expect(sourceLink("https://example.org/p", "10.1000/abc")).toBe("https://example.org/p");
  });
});
