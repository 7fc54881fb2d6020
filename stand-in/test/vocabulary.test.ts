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
});
