import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { caller } from "./support.ts";
import { continuation, suggest } from "../src/areas/autocomplete.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const { call, signIn } = caller(() => app);

describe("scripted suggestions", () => {
  it.each([
    ["In this paper, we ", "examine how these factors interact in practice."],
    ["In this paper, we", " examine how these factors interact in practice."],
    ["Our survey asked about the working conditions of nurses ", ", which matters for how we read the working conditions."],
    ["Across the sample the results were mixed", ", which matters for how we read the results."],
  ])("%s", (prefix, expected) => {
    expect(suggest({ prefix }).suggestion).toBe(expected);
  });

  it("never repeats the end of the text it continues", () => {
    for (const prefix of ["In this paper, we ", "The results show that ", "Data were collected in two waves. "]) {
      const next = continuation(prefix).trim();
      expect(prefix.trim().endsWith(next)).toBe(false);
    }
  });

  it("cites a library source whose title word is in the text, before the full stop", () => {
    const prefix = "Peer feedback shapes revision. In this paper, we ";
    const answer = suggest({ prefix, cite: "library" });
    expect(answer.suggestion).toBe("examine how these factors interact in practice (Hyland & Hyland, 2019).");
    const [cite] = answer.citations;
    expect(answer.suggestion.slice(cite!.start, cite!.end)).toBe("(Hyland & Hyland, 2019)");
    expect(cite).toMatchObject({ sourceId: "src-feedback", title: "Peer feedback in multilingual writing classrooms" });
    expect(suggest({ prefix, cite: "off" }).citations).toEqual([]);
  });
});

describe("the suggestion route", () => {
  it("answers signed-in writers, refuses the native-language fields when told, and pauses for quota", async () => {
    const token = await signIn("ana@example.com");
    const body = { documentId: "d1", prefix: "In this paper, we ", suffix: "", mode: "continue", cite: "library" };
    expect((await call("POST", "/v1/autocomplete", body)).status).toBe(401);
    const ok = (await (await call("POST", "/v1/autocomplete", body, token)).json()) as { data: { suggestion: string } };
    expect(ok.data.suggestion).toBe("examine how these factors interact in practice.");

    await call("POST", "/__control/autocomplete", { rejectFragmentFields: true });
    const withFields = { ...body, mode: "bilingual", fragment: "muy buenos", fragmentLanguage: "es" };
    expect((await call("POST", "/v1/autocomplete", withFields, token)).status).toBe(400);
    const { fragmentLanguage: _dropped, ...withoutFields } = withFields;
    expect((await call("POST", "/v1/autocomplete", withoutFields, token)).status).toBe(200);

    await call("POST", "/__control/autocomplete", { reason: "quota" });
    const quota = (await (await call("POST", "/v1/autocomplete", body, token)).json()) as { data: { reason: string; suggestion: string } };
    expect(quota.data).toMatchObject({ reason: "quota", suggestion: "" });

  });
});

describe("native-language words", () => {
  it("are offered in English and continued, replacing them", () => {
    const answer = suggest({ prefix: "In this paper, the results were muy buenos", fragment: "muy buenos", fragmentLanguage: "es" });
    expect(answer).toMatchObject({ suggestion: " very good, which matters for how we read the results.", replacesTail: true, l1Hints: true });
  });

  it("in a language without a dictionary are continued, not replaced", () => {
    const answer = suggest({ prefix: "In this paper, the results were bardzo dobre ", fragment: "bardzo dobre", fragmentLanguage: "pl" });
    expect(answer.replacesTail).toBe(false);
  });
});
