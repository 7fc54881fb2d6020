import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { caller } from "./support.ts";
import { checkText } from "../src/areas/grammar.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const { call, signIn } = caller(() => app);

const fixes = (text: string) => checkText(text).map((m) => [text.slice(m.offset, m.offset + m.length), m.replacements[0], m.severity]);

describe("grammar rules", () => {
  it.each([
    ["He go to to teh market.", [["go", "goes", "error"], ["to to", "to", "warning"], ["teh", "the", "error"]]],
    ["She try hard. It have limits.", [["try", "tries", "error"], ["have", "has", "error"]]],
    ["Does he go? He can go. Let it go. I want him to go.", []],
    ["We waited a hour at a university.", [["a", "an", "warning"]]],
    ["A apple and an egg.", [["A", "An", "warning"]]],
    ["I recieve seperate letters.", [["recieve", "receive", "error"], ["seperate", "separate", "error"]]],
    ["Teh end.", [["Teh", "The", "error"]]],
    ["Two  spaces here.", [["  ", " ", "suggestion"]]],
    ["Clean text stays clean.", []],
  ])("%s", (text, expected) => {
    expect(fixes(text)).toEqual(expected);
  });

  it("counts offsets in UTF-16 code units", () => {
    const [m] = checkText("😀 teh cat");
    expect(m).toMatchObject({ offset: 3, length: 3, context: { text: "😀 teh cat", offset: 3, length: 3 } });
  });
});

describe("grammar routes", () => {
  it("scans, skips ignored phrases and restores them", async () => {
    const token = await signIn("g1@kestro.test", { plan: "spark" });
    const scan = async () =>
      ((await (await call("POST", "/v1/grammar/scan", { text: "He go to teh market.", language: "auto" }, token)).json()) as {
        data: { matches: Array<{ rule: string }>; stats: { errors: number } };
      }).data;
    expect((await scan()).stats.errors).toBe(2);
    await call("POST", "/v1/grammar/ignored-terms", { term: "teh" }, token);
    expect((await scan()).matches.map((m) => m.rule)).toEqual(["HE_VERB_AGR"]);
    const listed = (await (await call("GET", "/v1/grammar/ignored-terms", undefined, token)).json()) as { data: { terms: string[] } };
    expect(listed.data.terms).toEqual(["teh"]);
    await call("DELETE", `/v1/grammar/ignored-terms/${encodeURIComponent("teh")}`, undefined, token);
    expect((await scan()).matches).toHaveLength(2);
  });

  it("refuses a scan over the quota with 402 and spends nothing", async () => {
    const token = await signIn("g2@kestro.test");
    await call("POST", "/__control/billing", { email: "g2@kestro.test", usage: { grammar: 4998 } });
    const res = await call("POST", "/v1/grammar/scan", { text: "one two three", language: "auto" }, token);
    expect(res.status).toBe(402);
    const quota = (await (await call("GET", "/v1/quota", undefined, token)).json()) as { data: { features: { grammar: { used: number } } } };
    expect(quota.data.features.grammar.used).toBe(4998);
  });

  it("explains in the writer's native language on a paid plan only", async () => {
    const es = await signIn("g3@kestro.test", { plan: "spark", nativeLanguage: "es" });
    const free = await signIn("g4@kestro.test");
    const body = { text: "He go.", ruleMessage: "The pronoun “he” needs a verb ending in -s: “goes”.", tier: "smart" };
    const answer = (await (await call("POST", "/v1/grammar/explain", body, es)).json()) as { data: { reasoning: string } };
    expect(answer.data.reasoning).toContain("Concordancia");
    expect((await call("POST", "/v1/grammar/explain", body, free)).status).toBe(403);
  });

  it("records fix-applied batches of at most 100 rules", async () => {
    const token = await signIn("g5@kestro.test");
    expect((await call("POST", "/v1/grammar/fix-applied", { rules: ["A", "B"] }, token)).status).toBe(200);
    expect((await call("POST", "/v1/grammar/fix-applied", { rules: Array(101).fill("A") }, token)).status).toBe(400);
    const seen = (await (await call("GET", "/__control/grammar")).json()) as { fixApplied: Array<{ rules: string[] }> };
    expect(seen.fixApplied.map((f) => f.rules)).toEqual([["A", "B"]]);
  });
});
