import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import fs from "node:fs";
import { startStandIn, type StandIn } from "../src/server.ts";
import { FORMAT_STYLE, STYLES_DIR } from "../src/areas/cslFormatter.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const call = (method: string, path: string, body?: unknown, token?: string) =>
  fetch(app.origin + path, {
    method,
    headers: { ...(body instanceof FormData ? {} : { "content-type": "application/json" }), ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : body instanceof FormData ? body : JSON.stringify(body),
  });

async function signIn(email: string, over: Record<string, unknown> = {}) {
  await call("POST", "/__control/identity/users", { email, password: "pw-123456", ...over });
  const login = (await (await call("POST", "/v1/auth/login", { email, password: "pw-123456" })).json()) as { data: { tokens: { accessToken: string } } };
  return login.data.tokens.accessToken;
}

async function data<T = Record<string, unknown>>(res: Response): Promise<T> {
  const body = (await res.json()) as { data: T; error?: unknown };
  if (!res.ok) throw new Error(`${res.status} ${JSON.stringify(body)}`);
  return body.data;
}

async function demo(email: string, plan = "pro") {
  const token = await signIn(email, { plan });
  const made = (await (await call("POST", "/__control/citations/demo", { email })).json()) as { documentId: string; citationIds: string[] };
  return { token, ...made };
}

describe("citations formatted by the CSL processor", () => {
  it("gives in-text forms, pages and a reference list in the document's style, and restyles with locators", async () => {
    const { token, documentId, citationIds } = await demo("writer@example.com");
    const list = await data<Array<{ id: string; inTextCitation: string; inTextNarrative: string | null }>>(await call("GET", `/v1/citations?documentId=${documentId}`, undefined, token));
    expect(list.map((c) => c.inTextCitation)).toEqual(["(Lee & Park, 2020)", "(Hyland, 2019)", "(Coxhead, 2016)"]);
    expect(list[1]!.inTextNarrative).toBe("Hyland (2019)");

    const refs = await data<{ references: string[]; redacted: boolean }>(await call("GET", `/v1/citations/references?documentId=${documentId}`, undefined, token));
    expect(refs.redacted).toBe(false);
    expect(refs.references[0]).toMatch(/^Coxhead, A\. \(2016\)\./);
    expect(refs.references.some((r) => r.includes("<i>Journal of Second Language Writing</i>"))).toBe(true);

    const re = await data<{ citations: Array<{ inTextCitation: string }>; occurrences: Array<{ citationId: string; page: string; rendered: string }> }>(
      await call("POST", "/v1/citations/reformat", { documentId, newFormat: "IEEE", locators: [{ citationId: citationIds[1], page: "14" }] }, token),
    );
    expect(re.occurrences).toEqual([expect.objectContaining({ citationId: citationIds[1], page: "14", rendered: expect.stringMatching(/^\[\d, p\. 14\]$/) })]);
    const settings = await data<{ citationFormat: string }>(await call("GET", `/v1/citations/settings?documentId=${documentId}`, undefined, token));
    expect(settings.citationFormat).toBe("IEEE");
  });

  it("masks a free plan's sources beyond three everywhere, and refuses their export", async () => {
    const { token, documentId } = await demo("free@example.com", "free");
    await call("POST", "/__control/citations/add", { email: "free@example.com", documentId, records: [{ title: "Fourth source", authors: [{ last: "Diaz", first: "Ana" }], year: 2021 }] });
    const list = await data<Array<{ redacted: boolean; title: string }>>(await call("GET", `/v1/citations?documentId=${documentId}`, undefined, token));
    expect(list.map((c) => c.redacted)).toEqual([false, false, false, true]);
    expect(list[3]!.title).toBe("");
    const refs = await data<{ references: string[]; redacted: boolean; fullText: string }>(await call("GET", `/v1/citations/references?documentId=${documentId}`, undefined, token));
    expect(refs.redacted).toBe(true);
    expect(refs.references.filter((r) => r.includes("Upgrade to view this reference"))).toHaveLength(1);
    expect(refs.fullText).not.toContain("Diaz");
    expect((await call("GET", `/v1/citations/export?documentId=${documentId}&format=bibtex`, undefined, token)).status).toBe(402);
  });

  it("imports BibTeX and RIS and exports them back", async () => {
    const { token, documentId } = await demo("io@example.com");
    const form = new FormData();
    form.append("file", new Blob(["@article{k, title={Imported study}, author={Novak, Jana}, year={2018}, journal={Lingua}}"]), "refs.bib");
    expect(await data(await call("POST", `/v1/citations/import?documentId=${documentId}&type=bib`, form, token))).toEqual({ imported: 1 });
    const bad = new FormData();
    bad.append("file", new Blob(["not a reference file"]), "x.ris");
    expect((await call("POST", `/v1/citations/import?documentId=${documentId}&type=ris`, bad, token)).status).toBe(400);
    const bib = await (await call("GET", `/v1/citations/export?documentId=${documentId}&format=bibtex`, undefined, token)).text();
    expect(bib).toContain("Imported study");
    const ris = await (await call("GET", `/v1/citations/export?documentId=${documentId}&format=ris`, undefined, token)).text();
    expect(ris).toMatch(/TI {2}- Imported study/);
  });

  it("looks identifiers up by kind and refuses documents of others", async () => {
    const { token, documentId } = await demo("look@example.com");
    for (const [type, value] of [["doi", "https://doi.org/10.1016/J.JSLW.2020.100714"], ["arxiv", "arXiv:2103.00020v2"], ["pubmed", "PMID: 31452104"], ["isbn", "978-0-19-442206-2"]]) {
      const answer = await data<{ metadata: { title: string } }>(await call("POST", "/v1/citations/fetch-metadata", { type, value, format: "APA7" }, token));
      expect(answer.metadata.title.length).toBeGreaterThan(5);
    }
    expect((await call("POST", "/v1/citations/fetch-metadata", { type: "doi", value: "10.9999/none", format: "APA7" }, token)).status).toBe(404);
    const other = await signIn("other@example.com");
    expect((await call("GET", `/v1/citations?documentId=${documentId}`, undefined, other)).status).toBe(404);
  });
  it("lists the installed styles, the seven formats first, searchable by title", async () => {
    const token = await signIn("styles@example.com");
    type Listing = { styles: Array<{ id: string; title: string; shortTitle: string | null; format: string; bundled: boolean }>; total: number };
    const installed = fs.readdirSync(STYLES_DIR).filter((f) => f.endsWith(".csl")).length;
    // Two writers opening the picker at once, before anything was read, get the same list.
    const [first, second] = await Promise.all([1, 2].map(async () => data<Listing>(await call("GET", "/v1/citations/styles?limit=100", undefined, token))));
    expect(second).toEqual(first);
    expect(first.total).toBe(installed);
    expect(first.styles.slice(0, 7).map((s) => s.id).sort()).toEqual(Object.values(FORMAT_STYLE).sort());
    expect(first.styles.slice(0, 7).every((s) => s.bundled)).toBe(true);
    expect(first.styles[7]!.bundled).toBe(false);

    const found = await data<Listing>(await call("GET", "/v1/citations/styles?q=ageing%20%26%20society", undefined, token));
    expect(found.styles).toEqual([{ id: "ageing-and-society", title: "Ageing & Society", shortTitle: null, format: "author-date", bundled: false }]);
    const ieee = await data<Listing>(await call("GET", "/v1/citations/styles?q=ieee&limit=1", undefined, token));
    expect(ieee.styles).toEqual([expect.objectContaining({ id: "ieee", format: "numeric", bundled: true })]);
    expect(ieee.total).toBeGreaterThan(1);
  });
});

describe("the source library and reference managers", () => {
  it("cites a library source once per document and finds its passages", async () => {
    const { token, documentId } = await demo("lib@example.com");
    const sources = await data<Array<{ id: string; status: string }>>(await call("GET", "/v1/research/sources", undefined, token));
    expect(sources.map((s) => s.status)).toEqual(["ready", "ready", "unindexed"]);
    const first = await data<{ id: string; inTextCitation: string }>(await call("POST", "/v1/research/sources/src-feedback/cite", { documentId }, token));
    const again = await data<{ id: string }>(await call("POST", "/v1/research/sources/src-feedback/cite", { documentId }, token));
    expect(again.id).toBe(first.id);
    expect(first.inTextCitation).toBe("(Hyland & Hyland, 2019)");
    const found = await data<{ passages: Array<{ page: number; text: string }> }>(await call("POST", `/v1/research/citations/${first.id}/passages`, { query: "feedback in the first language and revisions" }, token));
    expect(found.passages[0]!.page).toBe(7);
  });

  it("completes a Mendeley consent once and forgets a Zotero key", async () => {
    const token = await signIn("rm@example.com");
    const { authUrl } = await data<{ authUrl: string }>(await call("GET", "/v1/reference-managers/mendeley/connect", undefined, token));
    const state = new URL(authUrl).searchParams.get("state")!;
    expect((await call("POST", "/v1/reference-managers/mendeley/complete", { state }, token)).status).toBe(200);
    expect((await call("POST", "/v1/reference-managers/mendeley/complete", { state }, token)).status).toBe(400);

    // Started in the desktop app, the consent page returns through the app's own link;
    // no other return address is taken.
    const consentLinks = async (query: string) => {
      const res = await call("GET", `/v1/reference-managers/mendeley/connect${query}`, undefined, token);
      if (!res.ok) return res.status;
      const page = await (await fetch((await data<{ authUrl: string }>(res)).authUrl)).text();
      return [...page.matchAll(/href="([^"]*)"/g)].map((m) => m[1]!.replace(/&#38;/g, "&").replace(/mendeley_state=[0-9a-f]+/, "mendeley_state=S"));
    };
    expect(await consentLinks("?redirect_uri=kestro%3A%2F%2Fsettings")).toEqual([
      "kestro://settings?tab=integrations&mendeley_state=S",
      "kestro://settings?tab=integrations&integrations=mendeley_failed",
    ]);
    expect(await consentLinks("")).toEqual([`${app.origin}/settings?tab=integrations&mendeley_state=S`, `${app.origin}/settings?tab=integrations&integrations=mendeley_failed`]);
    for (const elsewhere of ["https://evil.example/settings", "kestro://settings.evil.example", "javascript:alert(1)"]) {
      expect(await consentLinks(`?redirect_uri=${encodeURIComponent(elsewhere)}`)).toBe(400);
    }
    expect((await call("POST", "/v1/reference-managers/zotero/connect", { apiKey: "short" }, token)).status).toBe(400);
    const key = "abcdefghijklmnopqrstuvwx";
    expect((await call("POST", "/v1/reference-managers/zotero/connect", { apiKey: key }, token)).status).toBe(200);
    const control = await (await call("GET", "/__control/reference-managers")).text();
    expect(control).not.toContain(key);
    const page1 = await data<{ items: unknown[]; hasMore: boolean }>(await call("GET", "/v1/reference-managers/items?q=&page=1&pageSize=20", undefined, token));
    expect(page1.items).toHaveLength(20);
    expect(page1.hasMore).toBe(true);
  });
});
