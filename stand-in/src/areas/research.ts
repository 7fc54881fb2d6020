// The writer's source library, as far as other areas call it: listing sources, citing
// one into a document, reading a failed one again, and the passages of a cited source.
// Every writer starts with three sources: two read PDFs and one saved reference.
import { randomUUID } from "node:crypto";
import type { StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";
import { LIBRARY_SOURCES, type LibrarySource } from "./citationFixtures.ts";
import { addRecord, citationsState, ownDocument, wireOne } from "./citations.ts";
import { splitPersonName } from "../../../web/src/citations/splitPersonName.ts";

interface StoredSource extends Omit<LibrarySource, "passages"> {
  failureReason: string | null;
  createdAt: string;
  updatedAt: string;
  passages: Array<LibrarySource["passages"][number] & { id: string }>;
}

interface ResearchState {
  byUser: Map<string, StoredSource[]>;
}

function researchState(app: StandIn): ResearchState {
  return app.store<ResearchState>("research", () => ({ byUser: new Map() }));
}

export function sourcesOf(app: StandIn, userId: string): StoredSource[] {
  const state = researchState(app);
  let list = state.byUser.get(userId);
  if (!list) {
    const at = "2026-01-05T10:00:00.000Z";
    list = LIBRARY_SOURCES.map((s) => ({
      ...s,
      failureReason: null,
      createdAt: at,
      updatedAt: at,
      passages: s.passages.map((p, i) => ({ ...p, id: `${s.id}-p${i + 1}` })),
    }));
    state.byUser.set(userId, list);
  }
  return list;
}

function wireSource(s: StoredSource) {
  const { passages: _p, ...rest } = s;
  return { ...rest, chunkCount: s.passages.length, indexingRequiredPages: null };
}

export function registerResearch(app: StandIn): void {
  app.route("GET", "/v1/research/sources", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const q = (ctx.url.searchParams.get("q") ?? "").trim().toLowerCase();
    const status = ctx.url.searchParams.get("status");
    const yearFrom = Number(ctx.url.searchParams.get("yearFrom")) || null;
    const openAccess = ctx.url.searchParams.get("openAccess");
    const list = sourcesOf(app, user.profile.id).filter(
      (s) =>
        (!q || s.title.toLowerCase().includes(q) || s.authors.some((a) => a.toLowerCase().includes(q))) &&
        (!status || s.status === status) &&
        (!yearFrom || s.year >= yearFrom) &&
        (openAccess !== "true" || s.isOpenAccess),
    );
    ctx.ok(list.map(wireSource));
  });

  app.route("POST", "/v1/research/sources/:id/cite", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const source = sourcesOf(app, user.profile.id).find((s) => s.id === ctx.params.id);
    if (!source) return ctx.fail(404, "NOT_FOUND", "Source not found");
    const b = (ctx.body ?? {}) as Record<string, unknown>;
    const documentId = ownDocument(ctx, user, b.documentId);
    if (!documentId) return;
    // One record per source and document: citing it again gives the same citation.
    const existing = [...citationsState(app).records.values()].find((r) => r.documentId === documentId && r.researchSourceId === source.id);
    const record =
      existing ??
      addRecord(app, user.profile.id, documentId, {
        title: source.title,
        authors: source.authors.map(splitPersonName).filter((a) => a.last),
        year: source.year,
        sourceType: "article",
        journal: source.container,
        doi: source.doi,
        isOpenAccess: source.isOpenAccess,
        researchSourceId: source.id,
        importedFrom: "library",
      });
    ctx.ok(wireOne(app, user, record), undefined, existing ? 200 : 201);
  });

  app.route("POST", "/v1/research/sources/:id/retry", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const source = sourcesOf(app, user.profile.id).find((s) => s.id === ctx.params.id);
    if (!source) return ctx.fail(404, "NOT_FOUND", "Source not found");
    if (source.byteSize === null) return ctx.fail(409, "NO_FILE", "This source has no file to read; attach a PDF first.");
    source.status = "pending";
    source.failureReason = null;
    source.updatedAt = new Date().toISOString();
    ctx.ok(wireSource(source));
  });

  app.route("POST", "/v1/research/citations/:id/passages", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const record = citationsState(app).records.get(ctx.params.id!);
    if (!record || record.ownerId !== user.profile.id) return ctx.fail(404, "NOT_FOUND", "Citation not found");
    const query = typeof (ctx.body as { query?: unknown })?.query === "string" ? ((ctx.body as { query: string }).query).slice(0, 2000) : "";
    const source = record.researchSourceId ? sourcesOf(app, user.profile.id).find((s) => s.id === record.researchSourceId) ?? null : null;
    if (!source) return ctx.ok({ source: null, passages: [] });
    const words = new Set(query.toLowerCase().split(/\P{L}+/u).filter((w) => w.length > 3));
    const passages =
      source.status === "ready"
        ? source.passages
            .map((p) => ({ p, score: p.text.toLowerCase().split(/\P{L}+/u).filter((w) => words.has(w)).length }))
            .filter((x) => x.score > 0 || words.size === 0)
            .sort((a, b) => b.score - a.score)
            .map(({ p, score }) => ({ id: p.id || randomUUID(), sourceId: source.id, text: p.text, page: p.page, pageEnd: p.pageEnd ?? null, isNote: p.isNote ?? false, score }))
        : [];
    ctx.ok({ source: wireSource(source), passages });
  });
}
