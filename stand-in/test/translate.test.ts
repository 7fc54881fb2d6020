import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";

let app: StandIn;
let bearer: string;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(async () => {
  app.reset();
  const post = (path: string, body: unknown) =>
    fetch(app.origin + path, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });
  await post("/__control/identity/users", { email: "t@kestro.test", password: "pw-123456" });
  const login = (await (await post("/v1/auth/login", { email: "t@kestro.test", password: "pw-123456" })).json()) as {
    data: { tokens: { accessToken: string } };
  };
  bearer = login.data.tokens.accessToken;
});

async function call(method: string, path: string, body?: unknown): Promise<{ status: number; json: any }> {
  const res = await fetch(app.origin + path, {
    method,
    headers: { "content-type": "application/json", authorization: `Bearer ${bearer}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: res.status, json: await res.json() };
}

const translate = (body: Record<string, unknown>) => call("POST", "/v1/translate", body);

describe("translation", () => {
  it("gives a word's candidates best first, with the article and the other candidates as synonyms", async () => {
    const { json } = await translate({ text: "casa", source_language: "es", target_language: "en", request_type: "word", variants: 3, include_variants: true });
    expect(json.data.variants.map((v: { text: string }) => v.text)).toEqual(["house", "home", "household"]);
    expect(json.data.variants[0]).toMatchObject({ prefixWord: "a", synonyms: ["home", "household"], register: "neutral" });
    expect(json.data.detected_language).toBe("es");
    expect(json.meta.provider).toBe("stand-in");
  });

  it.each([
    ["es", "en", "es una casa muy bonita", "It is a very pretty house"],
    ["en", "es", "It is a very pretty house.", "Es una casa muy bonita."],
    ["ru", "en", "Привет мир", "Hello world"],
    ["de", "en", "Die Ergebnisse zeigen eine wichtige Änderung.", "The results show an important change."],
    // Unknown as a sentence: phrase by phrase, then word by word; an unknown word stays.
    ["es", "en", "el perro grande, la casa Zorglub", "the dog big, the house Zorglub"],
  ])("translates %s → %s: %s", async (source, target, text, expected) => {
    const { json } = await translate({ text, source_language: source, target_language: target, request_type: "sentence" });
    expect(json.data.variants[0].text).toBe(expected);
  });

  it("checks the answer by translating it back and says whether it matches", async () => {
    const good = await translate({ text: "Hola mundo", source_language: "es", target_language: "en", request_type: "phrase", include_reverse_check: true });
    expect(good.json.data.reverse_check).toMatchObject({ matches: true, warning: null });
    const loose = await translate({ text: "la casa pequeña", source_language: "es", target_language: "en", request_type: "phrase", include_reverse_check: true });
    expect(loose.json.data.reverse_check.matches).toBe(false);
    expect(loose.json.data.reverse_check.warning).toBeTruthy();
  });

  it("says plainly when it has no dictionary for the pair", async () => {
    const { json } = await translate({ text: "Bonjour le monde", source_language: "fr", target_language: "en", request_type: "phrase" });
    expect(json.data.variants).toEqual([expect.objectContaining({ text: "No stand-in dictionary for fr → en" })]);
  });

  it("serves a repeated request from cache and says so", async () => {
    const body = { text: "perro", source_language: "es", target_language: "en", request_type: "word" };
    expect((await translate(body)).json.data.from_cache).toBe(false);
    expect((await translate(body)).json.data.from_cache).toBe(true);
  });

  it("keeps the overlay's scripted phrases and its error form", async () => {
    const { json } = await translate({ text: "hello world", target_language: "ru", request_type: "phrase" });
    expect(json.data.variants[0].text).toBe("Привет, мир 🌍");
    const bad = await translate({ text: "hi" });
    expect(bad.status).toBe(400);
    expect(bad.json).toMatchObject({ code: "VALIDATION_ERROR", error: { code: "VALIDATION_ERROR" } });
  });

  it("answers a scripted 409 CONCURRENT_UPDATE through the fail control once", async () => {
    app.addFault({ path: "/v1/translate", count: 1, kind: "status", status: 409, body: { error: { code: "CONCURRENT_UPDATE", message: "Busy" } } });
    const body = { text: "casa", source_language: "es", target_language: "en", request_type: "word" };
    expect((await translate(body)).status).toBe(409);
    expect((await translate(body)).status).toBe(200);
  });
});

describe("glossary", () => {
  const entry = { sourceText: "casa", sourceLang: "es", preferredTranslation: "home", targetLang: "en", context: null };

  it("saves, lists, refuses a duplicate and deletes", async () => {
    const saved = await call("POST", "/v1/translate/glossary", entry);
    expect(saved.status).toBe(201);
    expect((await call("POST", "/v1/translate/glossary", { ...entry, sourceText: "Casa " })).status).toBe(409);
    expect((await call("GET", "/v1/translate/glossary")).json.data.entries).toHaveLength(1);
    // The saved term comes first and marks the answer as a glossary hit.
    const word = await translate({ text: "casa", source_language: "es", target_language: "en", request_type: "word", variants: 3 });
    expect(word.json.data.glossary_hit).toBe(true);
    expect(word.json.data.variants[0].text).toBe("home");
    const id = saved.json.data.entry.id as string;
    expect((await call("DELETE", `/v1/translate/glossary/${encodeURIComponent(id)}`)).status).toBe(200);
    expect((await call("DELETE", `/v1/translate/glossary/${encodeURIComponent(id)}`)).status).toBe(404);
  });

  it("decodes an id that holds a slash, a question mark or dots", async () => {
    await fetch(app.origin + "/__control/translate/glossary", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email: "t@kestro.test", entry: { ...entry, id: "imp/1?v=..", sourceText: "perro" } }),
    });
    expect((await call("DELETE", `/v1/translate/glossary/${encodeURIComponent("imp/1?v=..")}`)).status).toBe(200);
    expect((await call("GET", "/v1/translate/glossary")).json.data.entries).toEqual([]);
  });
});
