import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { DEMO_USER } from "../src/areas/identity.ts";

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
const get = (path: string, token?: string) => fetch(app.origin + path, { headers: token ? { authorization: `Bearer ${token}` } : {} });
const data = async <T>(res: Response) => ((await res.json()) as { data: T }).data;

async function signIn(email: string = DEMO_USER.email, profile: Record<string, unknown> = {}): Promise<string> {
  const password = email === DEMO_USER.email ? DEMO_USER.password : "pw-123456";
  if (email !== DEMO_USER.email) await post("/__control/identity/users", { email, password, ...profile });
  const res = await post("/v1/auth/login", { email, password });
  return (await data<{ tokens: { accessToken: string } }>(res)).tokens.accessToken;
}

interface Usage {
  used: number;
  limit: number | null;
  unit: string;
  period: string;
  resetAt?: string;
  creditWords?: number;
}
interface Overview {
  plan: string;
  resetAt: string;
  meteringSuspended: boolean;
  wordCreditBalance: number;
  wordCreditLots: Array<{ words: number; expiresAt: string }>;
  features: Record<string, Usage>;
}

const quota = async (token: string) => data<Overview>(await get("/v1/quota", token));

describe("quota overview", () => {
  it("seeds the free demo writer with grammar used up and translation at 85 %, in the fields the overlay reads", async () => {
    const overview = await quota(await signIn());
    expect(overview).toMatchObject({ plan: "free", meteringSuspended: false, wordCreditBalance: 0 });
    expect(overview.features.grammar).toMatchObject({ used: 5000, limit: 5000, unit: "words" });
    expect(overview.features.translate!.used / overview.features.translate!.limit!).toBe(0.85);
    // Daily features carry their own reset at the next UTC midnight; the month resets on the 1st.
    expect(overview.features.rewrite).toMatchObject({ period: "day", resetAt: expect.stringMatching(/T00:00:00.000Z$/) });
    expect(new Date(overview.resetAt).getUTCDate()).toBe(1);
    expect(overview.features.export).toBeUndefined();
    for (const usage of Object.values(overview.features)) {
      expect(Number.isInteger(usage.used)).toBe(true);
      expect(typeof usage.unit).toBe("string");
    }
    expect((await get("/v1/quota")).status).toBe(401);
  });

  it("answers each plan's allowances and counts documents from the stored ones", async () => {
    const spark = await quota(await signIn("spark@kestro.test", { plan: "spark" }));
    expect(spark.features.translate).toMatchObject({ used: 0, limit: 50_000, period: "month" });
    expect(spark.features.rewrite!.period).toBe("month");
    expect(spark.features["research.deep"]!.limit).toBe(3);

    const token = await signIn("docs@kestro.test");
    await post("/v1/documents", { title: "A", content: "<p>a</p>" }, token);
    await post("/v1/documents", { title: "B", content: "<p>b</p>" }, token);
    expect((await quota(token)).features.documents).toMatchObject({ used: 2, limit: 50 });
  });

  it("sets usage, limits, purchased words and suspended metering through the control, and refuses bad values", async () => {
    const token = await signIn();
    const control = (body: unknown) => post("/__control/billing", { email: DEMO_USER.email, ...(body as object) });
    expect((await control({ usage: { grammar: 100 }, limits: { "research.deep": 2 }, meteringSuspended: true })).status).toBe(200);
    expect((await control({ credits: { balance: 4000 } })).status).toBe(200);
    const overview = await quota(token);
    expect(overview.features.grammar).toMatchObject({ used: 100, creditWords: 4000 });
    expect(overview.features.cowriter!.creditWords).toBeUndefined();
    expect(overview.features["research.deep"]!.limit).toBe(2);
    expect(overview).toMatchObject({ meteringSuspended: true, wordCreditBalance: 4000 });
    expect(overview.wordCreditLots).toHaveLength(1);
    const me = await data<{ wordCreditsBalance: number }>(await get("/v1/auth/me", token));
    expect(me.wordCreditsBalance).toBe(4000);

    expect((await control({ usage: { grammar: -1 } })).status).toBe(400);
    expect((await control({ limits: { grammar: "lots" } })).status).toBe(400);
    expect((await control({ credits: { balance: "x" } })).status).toBe(400);
    expect((await post("/__control/billing", { email: "nobody@kestro.test" })).status).toBe(404);
  });
});

describe("offers", () => {
  it("lists word packs and deadline passes, and records offer views with only well-formed tags", async () => {
    const token = await signIn();
    const packs = await data<{ enabled: boolean; packs: Array<{ id: string }>; ttlDays: number }>(await get("/v1/billing/word-packs", token));
    expect(packs.enabled).toBe(true);
    expect(packs.packs.map((p) => p.id)).toEqual(["words_10k", "words_25k", "words_40k"]);
    const passes = await data<{ passes: Array<{ id: string }> }>(await get("/v1/billing/deadline-pass", token));
    expect(passes.passes.map((p) => p.id)).toEqual(["pass_1d", "pass_7d"]);

    expect((await post("/v1/analytics/offer-view", { surface: "upgrade_modal", context: "quota_exceeded", feature: "a b" }, token)).status).toBe(200);
    expect((await post("/v1/analytics/offer-view", { context: "x" }, token)).status).toBe(400);
    expect((await post("/v1/analytics/offer-view", { surface: "upgrade_modal" })).status).toBe(401);
    const log = (await (await get("/__control/billing")).json()) as { offerViews: Array<Record<string, unknown>> };
    expect(log.offerViews).toEqual([expect.objectContaining({ surface: "upgrade_modal", context: "quota_exceeded" })]);
    expect(log.offerViews[0]!.feature).toBeUndefined();
  });
});

describe("free-week trial answer", () => {
  it.each([
    ["Cyrillic", "Хочу лучший перевод статей"],
    ["Chinese", "我想要更好的学术翻译工具"],
  ])("turns on a 7-day Rurov trial for a real answer in %s, once", async (_script, answer) => {
    const token = await signIn();
    expect((await data<{ available: boolean }>(await get("/v1/billing/trial/answer", token))).available).toBe(true);
    const res = await post("/v1/billing/trial/answer", { answer: `  ${answer}  `, trigger: "limit" }, token);
    expect(res.status).toBe(200);
    const me = await data<{ plan: string; trialEndsAt: string }>(await get("/v1/auth/me", token));
    expect(me.plan).toBe("spark");
    const days = (Date.parse(me.trialEndsAt) - Date.now()) / 86_400_000;
    expect(days).toBeGreaterThan(6.99);
    expect(days).toBeLessThanOrEqual(7);
    expect((await data<{ available: boolean }>(await get("/v1/billing/trial/answer", token))).available).toBe(false);
    expect((await post("/v1/billing/trial/answer", { answer, trigger: "limit" }, token)).status).toBe(409);
    const log = (await (await get("/__control/billing")).json()) as { trialAnswers: Array<{ answer: string }> };
    expect(log.trialAnswers.map((a) => a.answer)).toEqual([answer]);
  });

  it("refuses an answer without three different letters or an unknown trigger, and leaves the plan alone", async () => {
    const token = await signIn();
    for (const body of [
      { answer: "ааааааааааааа", trigger: "limit" },
      { answer: "汉字汉字汉字汉字汉字", trigger: "limit" },
      { answer: "short", trigger: "limit" },
      { answer: "a real answer about translation", trigger: "boredom" },
    ]) {
      expect((await post("/v1/billing/trial/answer", body, token)).status).toBe(400);
    }
    expect((await data<{ plan: string }>(await get("/v1/auth/me", token))).plan).toBe("free");
  });
});
