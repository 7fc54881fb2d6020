import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const call = async (method: string, path: string, token: string | null, body?: unknown) => {
  const res = await fetch(app.origin + path, {
    method,
    headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: res.status, json: (await res.json()) as Record<string, any> };
};

async function signIn(email = "writer@kestro.test"): Promise<string> {
  await call("POST", "/__control/identity/users", null, { email, password: "pw-123456", plan: "free" });
  const res = await call("POST", "/v1/auth/login", null, { email, password: "pw-123456" });
  return res.json.data.tokens.accessToken;
}

describe("saving a word", () => {
  it("creates a due card, counts a second save as a lookup and reports what became of the recall target", async () => {
    const token = await signIn();
    const first = await call("POST", "/v1/me/vocab/save", token, {
      sourceText: "robust",
      sourceLang: "en",
      targetLang: "es",
      origin: "editor_learn",
      mode: "word",
      translation: "sólido",
      recallTarget: "robust",
      contextText: "The method is robust to noise.",
    });
    expect(first.status).toBe(200);
    expect(first.json.data).toMatchObject({ sourceText: "robust", lookupCount: 1, srsState: "new", recallTarget: "robust", recallTargetLang: "en", recallTargetStatus: "accepted" });
    expect(Date.parse(first.json.data.nextReviewAt)).toBeLessThanOrEqual(Date.now());

    const again = await call("POST", "/v1/me/vocab/save", token, { sourceText: "Robust", sourceLang: "en", targetLang: "es", recallTarget: "robust", translation: "x" });
    expect(again.json.data).toMatchObject({ id: first.json.data.id, lookupCount: 2, recallTargetStatus: "already_set", primaryTranslation: "sólido" });

    const cases: Array<[Record<string, unknown>, number, string]> = [
      [{ sourceText: "data set" }, 200, "not_requested"],
      [{ sourceText: "ephemeral", recallTarget: "ephemeral" }, 200, "unverified"], // nothing to prompt with
      [{ sourceText: "long one", recallTarget: "one two three four five six seven", translation: "t" }, 200, "unusable"],
      [{ sourceText: "bad", recallTarget: " ... " }, 400, "RECALL_TARGET_INVALID"],
      [{ sourceText: "" }, 400, "VALIDATION_ERROR"],
    ];
    for (const [extra, status, outcome] of cases) {
      const res = await call("POST", "/v1/me/vocab/save", token, { sourceLang: "en", targetLang: "es", ...extra });
      expect(res.status, JSON.stringify(extra)).toBe(status);
      if (status === 200) {
        expect(res.json.data.recallTargetStatus).toBe(outcome);
        if (outcome !== "accepted") expect(res.json.data.recallTarget).toBeNull();
      } else {
        expect(res.json.code).toBe(outcome);
        expect(res.json.error.code).toBe(outcome);
      }
    }
  });

  it("takes the overlay app's save (language unknown) and answers with what it reads", async () => {
    const token = await signIn();
    const res = await call("POST", "/v1/me/vocab/save", token, { sourceText: "hedge", sourceLang: "auto", targetLang: "en", translation: "cobertura", origin: "overlay_save", mode: "word" });
    expect(res.status).toBe(200);
    expect(res.json.data).toMatchObject({ sourceText: "hedge", primaryTranslation: "cobertura" });
    expect(typeof res.json.data.id).toBe("string");
    expect((await call("POST", "/v1/me/vocab/save", null, { sourceText: "x", sourceLang: "en", targetLang: "es" })).status).toBe(401);
  });

  it("a glossary term goes to the vocabulary once, and a word already there keeps its card", async () => {
    const token = await signIn();
    await call("POST", "/v1/me/vocab/save", token, { sourceText: "perro", sourceLang: "es", targetLang: "en", origin: "editor_learn", mode: "word" });
    for (const [sourceText, preferredTranslation] of [["casa", "house"], ["Perro", "dog"]]) {
      const res = await call("POST", "/v1/translate/glossary", token, { sourceText, preferredTranslation, sourceLang: "es", targetLang: "en" });
      expect(res.status).toBe(201);
    }
    const items = (await call("GET", "/v1/me/vocab?pageSize=50", token)).json.data.items as Array<Record<string, unknown>>;
    expect(items.map((i) => [i.sourceText, i.primaryTranslation]).sort()).toEqual([["casa", "house"], ["perro", "dog"]]);
  });
});

describe("the deck", () => {
  it("seeds the demo user's dozen words, lists them by page and state, and answers due cards with the whole count", async () => {
    const token = (await call("POST", "/v1/auth/login", null, { email: "demo@kestro.test", password: "kestro-demo-2026" })).json.data.tokens.accessToken;
    const all = await call("GET", "/v1/me/vocab?page=1&pageSize=5", token);
    expect(all.json.data).toMatchObject({ page: 1, pageSize: 5, total: 12 });
    expect(all.json.data.items).toHaveLength(5);
    const third = await call("GET", "/v1/me/vocab?page=3&pageSize=5", token);
    expect(third.json.data.items).toHaveLength(2);
    const mastered = await call("GET", "/v1/me/vocab?srsState=mastered&pageSize=1", token);
    expect(mastered.json.data.total).toBe(1);

    const due = await call("GET", "/v1/me/vocab/due", token);
    expect(due.json.data).toHaveLength(5);
    expect(due.json.meta.total).toBe(5);
    const typed = await call("GET", "/v1/me/vocab/due?limit=20&saved=true&hasTarget=true", token);
    expect(typed.json.data.every((c: { recallTarget: string | null }) => c.recallTarget)).toBe(true);
    expect(typed.json.data.length).toBeLessThan(5);
  });

  it("the control makes N cards due; the due list stops at its limit but counts them all", async () => {
    const token = await signIn();
    await call("POST", "/__control/vocabulary", null, { email: "writer@kestro.test", due: 120 });
    const due = await call("GET", "/v1/me/vocab/due?limit=20&saved=true&hasTarget=true", token);
    expect(due.json.data).toHaveLength(20);
    expect(due.json.meta.total).toBe(120);
    await call("POST", "/__control/vocabulary", null, { email: "writer@kestro.test", due: 3 });
    expect((await call("GET", "/v1/me/vocab/due", token)).json.meta.total).toBe(3);
    expect((await call("POST", "/__control/vocabulary", null, { email: "writer@kestro.test", due: -1 })).status).toBe(400);
  });
});

describe("reviews and recall", () => {
  async function dueCard(token: string, extra: Record<string, unknown> = {}) {
    const saved = await call("POST", "/v1/me/vocab/save", token, {
      sourceText: "hypothesis",
      sourceLang: "en",
      targetLang: "es",
      translation: "hipótesis",
      recallTarget: "hypothesis",
      ...extra,
    });
    return saved.json.data as { id: string };
  }

  it("schedules each rating: Again 10 minutes, Hard a day, Good ×2.5, Easy ×4", async () => {
    const token = await signIn();
    const { id } = await dueCard(token);
    const cases: Array<[number, number, string]> = [
      [1, 10 * 60_000, "learning"],
      [2, 86_400_000, "learning"],
      [3, 2.5 * 86_400_000, "review"],
      [4, 10 * 86_400_000, "review"],
      [4, 40 * 86_400_000, "mastered"],
    ];
    for (const [rating, after, srsState] of cases) {
      const before = Date.now();
      const res = await call("POST", `/v1/me/vocab/${id}/review`, token, { rating, surface: "web", durationMs: 1200 });
      expect(res.json.data.srsState).toBe(srsState);
      const gap = Date.parse(res.json.data.nextReviewAt) - before;
      expect(gap).toBeGreaterThanOrEqual(after - 50);
      expect(gap).toBeLessThan(after + 5000);
    }
    expect((await call("POST", `/v1/me/vocab/${id}/review`, token, { rating: 5, surface: "web", durationMs: 1 })).status).toBe(400);
  });

  it("grades exact after normalising, near within an edit per six letters, else a miss, and refuses cards not due or without a target", async () => {
    const token = await signIn();
    const answers: Array<[string, string]> = [
      ["  Hypothesis. ", "exact"],
      ["hypothesys", "near"], // one edit, ten letters
      ["hipotesis", "near"], // two edits: ten letters allow two
      ["hypo", "miss"],
      ["theory", "miss"],
      ["", "miss"],
    ];
    for (const [answer, verdict] of answers) {
      const { id } = await dueCard(token);
      await call("POST", "/__control/vocabulary", null, { email: "writer@kestro.test", due: 1 });
      const res = await call("POST", `/v1/me/vocab/${id}/recall`, token, { answer, surface: "web", durationMs: 900 });
      expect([answer, res.status, res.json.data?.verdict]).toEqual([answer, 200, verdict]);
      expect(res.json.data.target).toBe("hypothesis");
      await call("DELETE", `/v1/me/vocab/${id}`, token);
    }

    const { id } = await dueCard(token);
    await call("POST", `/v1/me/vocab/${id}/review`, token, { rating: 3, surface: "web", durationMs: 1 });
    const notDue = await call("POST", `/v1/me/vocab/${id}/recall`, token, { answer: "hypothesis", surface: "web", durationMs: 1 });
    expect([notDue.status, notDue.json.error.code]).toEqual([409, "RECALL_NOT_DUE"]);

    const bare = (await call("POST", "/v1/me/vocab/save", token, { sourceText: "caveat", sourceLang: "en", targetLang: "es" })).json.data.id;
    const missing = await call("POST", `/v1/me/vocab/${bare}/recall`, token, { answer: "caveat", surface: "web", durationMs: 1 });
    expect([missing.status, missing.json.error.code]).toEqual([409, "RECALL_TARGET_MISSING"]);
    const tooLong = await call("POST", `/v1/me/vocab/${id}/recall`, token, { answer: "x", surface: "web", durationMs: 600_001 });
    expect(tooLong.status).toBe(400);
  });

  it("deletes only the writer's own card", async () => {
    const token = await signIn();
    const other = await signIn("other@kestro.test");
    const { id } = await dueCard(token);
    expect((await call("DELETE", `/v1/me/vocab/${encodeURIComponent(id)}`, other)).status).toBe(404);
    expect((await call("DELETE", `/v1/me/vocab/${id}`, token)).status).toBe(200);
    expect((await call("GET", "/v1/me/vocab", token)).json.data.total).toBe(0);
  });
});
