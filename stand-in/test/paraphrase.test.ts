import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const post = (path: string, body: unknown, token?: string) =>
  fetch(app.origin + path, {
    method: "POST",
    headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });

async function signIn(plan: string): Promise<string> {
  const email = `${plan}@kestro.test`;
  await post("/__control/identity/users", { email, password: "pw-123456", plan });
  const res = await post("/v1/auth/login", { email, password: "pw-123456" });
  return ((await res.json()) as { data: { tokens: { accessToken: string } } }).data.tokens.accessToken;
}

interface Answer {
  variants: Array<{ text: string }>;
  partial?: { processedWords: number; totalWords: number };
}

describe("paraphrase", () => {
  it("rewrites each mode by its own rules and returns the asked number of distinct variants", async () => {
    const token = await signIn("pro");
    const cases: Array<[string, string, number, RegExp]> = [
      ["formal", "We can't get a big sample.", 3, /cannot obtain a substantial sample/],
      ["concise", "We really need more data in order to decide.", 2, /^We need more data to decide\./],
      ["academic", "The results show an important effect.", 3, /demonstrate a significant effect/],
      ["casual", "We cannot obtain it.", 1, /can't get it/],
      ["humanize", "Furthermore, we utilize it.", 3, /use it/],
    ];
    for (const [mode, text, count, first] of cases) {
      const res = await post("/v1/paraphrase", { text, mode, variants_count: count }, token);
      expect(res.status, mode).toBe(200);
      const { variants } = ((await res.json()) as { data: Answer }).data;
      expect(variants.length, mode).toBe(mode === "humanize" ? 1 : count);
      expect(new Set(variants.map((v) => v.text)).size, mode).toBe(variants.length);
      expect(variants[0]!.text, mode).toMatch(first);
    }
  });

  it("refuses academic and humanize on the free plan, and rewrites only what is left of the free day", async () => {
    const token = await signIn("free");
    for (const mode of ["academic", "humanize"]) {
      const res = await post("/v1/paraphrase", { text: "Some text.", mode }, token);
      expect(res.status).toBe(403);
      expect(((await res.json()) as { error: { code: string } }).error.code).toBe("MODE_NOT_AVAILABLE_IN_PLAN");
    }
    const long = Array.from({ length: 520 }, (_, i) => `word${i}`).join(" ");
    const res = await post("/v1/paraphrase", { text: long, mode: "standard" }, token);
    const answer = ((await res.json()) as { data: Answer }).data;
    expect(answer.partial).toEqual({ processedWords: 500, totalWords: 520 });
    expect(answer.variants[0]!.text.endsWith("word519")).toBe(true);
    expect((await post("/v1/paraphrase", { text: "More words.", mode: "standard" }, token)).status).toBe(402);
  });
});

describe("synonyms", () => {
  it("answers a known word in four registers, the chosen register first, and marks a repeat as cached", async () => {
    const token = await signIn("free");
    const ask = async (body: unknown) => ((await (await post("/v1/synonyms", body, token)).json()) as { data: { source: string; suggestions: Array<{ word: string; register: string }>; cached: boolean } }).data;
    const first = await ask({ word: "Important", context: "This is Important." });
    expect(first.source).toBe("Important");
    expect(first.suggestions.map((x) => x.register)).toEqual(["academic", "formal", "neutral", "casual"]);
    expect(first.cached).toBe(false);
    expect((await ask({ word: "Important", context: "x" })).cached).toBe(true);
    expect((await ask({ word: "important", register: "casual" })).suggestions[0]).toMatchObject({ word: "big", register: "casual" });
    expect((await ask({ word: "zyzzyva" })).suggestions).toEqual([]);
    expect((await post("/v1/synonyms", { word: "two words" }, token)).status).toBe(400);
  });
});
