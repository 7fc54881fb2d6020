import { afterAll, beforeAll, beforeEach, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

async function token(): Promise<string> {
  const post = (path: string, body: unknown) =>
    fetch(app.origin + path, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });
  await post("/__control/identity/users", { email: "p@kestro.test", password: "pw-123456" });
  const login = (await (await post("/v1/auth/login", { email: "p@kestro.test", password: "pw-123456" })).json()) as {
    data: { tokens: { accessToken: string } };
  };
  return login.data.tokens.accessToken;
}

async function call<T>(path: string, body: unknown, bearer: string): Promise<T> {
  const res = await fetch(app.origin + path, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${bearer}` },
    body: JSON.stringify(body),
  });
  expect(res.status).toBe(200);
  return ((await res.json()) as { data: T }).data;
}

it("answers the writing services in Cyrillic, CJK and emoji", async () => {
  const bearer = await token();
  const translated = await call<{ variants: Array<{ text: string }> }>(
    "/v1/translate",
    { text: "hello world", target_language: "ru", request_type: "phrase" },
    bearer,
  );
  expect(translated.variants[0]!.text).toBe("Привет, мир 🌍");
  const rewritten = await call<{ variants: Array<{ text: string }> }>(
    "/v1/paraphrase",
    { text: "我想说", mode: "formal" },
    bearer,
  );
  expect(rewritten.variants[0]!.text).toBe("我想指出 ✍️");
});

it("places grammar matches in UTF-16 units past emoji and non-Latin letters", async () => {
  const bearer = await token();
  const text = "🙂 teh превет 的的 и превета";
  const { matches } = await call<{ matches: Array<{ offset: number; length: number; replacements: string[] }> }>(
    "/v1/grammar/scan",
    { text },
    bearer,
  );
  let fixed = text;
  for (const m of [...matches].sort((a, b) => b.offset - a.offset)) {
    fixed = fixed.slice(0, m.offset) + m.replacements[0] + fixed.slice(m.offset + m.length);
  }
  expect(fixed).toBe("🙂 the привет 的 и превета");
});
