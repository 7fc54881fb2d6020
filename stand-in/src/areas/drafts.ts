// Draft runs: the server writing a first draft into an empty document. A run moves one
// step each time the wizard polls it, so tests and local runs see every state without
// waiting: pending → outline_ready (outline first) or running → one section per poll →
// completed. Each finished section is written into the document as a new revision.
import { randomUUID } from "node:crypto";
import type { StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";
import { ownDocument, writeDocumentContent } from "./documents.ts";
import { spendQuota } from "./billing.ts";

interface Section {
  key: string;
  title: string;
  description: string;
}

interface DraftRun {
  id: string;
  documentId: string;
  ownerId: string;
  prompt: string;
  mode: "outline" | "full";
  status: string;
  outline: Section[];
  progress: Record<string, string>;
  sources: Array<{ title: string; year: number; inText: string }>;
  referencesRedacted: boolean;
  sourcesSearched?: boolean;
  sourceSettings: SourceSettings;
  failureReason: string | null;
  startedAt: string | null;
  createdAt: string;
}

interface SourceSettings {
  academic: boolean;
  yearFrom: number | null;
  yearTo: number | null;
  minCitations: number;
  peerReviewedOnly: boolean;
  includePreprints: boolean;
}

const MAX_PROMPT = 4000;

/** What the scholarly indexes hold for every topic here: enough variety for each filter to drop something. */
const SOURCE_POOL = [
  { title: "Feedback in second language writing", year: 2019, inText: "(Hyland & Hyland, 2019)", citedBy: 640, kind: "journal" },
  { title: "Academic writing for graduate students", year: 2012, inText: "(Swales & Feak, 2012)", citedBy: 2100, kind: "book" },
  { title: "Large language models as writing tutors", year: 2024, inText: "(Okafor & Lind, 2024)", citedBy: 3, kind: "preprint" },
  { title: "Genre knowledge in doctoral writing", year: 2021, inText: "(Tardy, 2021)", citedBy: 48, kind: "journal" },
  { title: "A survey of citation practices", year: 2008, inText: "(Petric, 2008)", citedBy: 15, kind: "conference" },
];

/** Reads `sourceSettings` field by field; an impossible value is refused with the field named. */
function readSourceSettings(raw: unknown): SourceSettings | string {
  const r = (typeof raw === "object" && raw !== null ? raw : {}) as Record<string, unknown>;
  const year = (v: unknown, name: string): number | null | string => {
    if (v === undefined || v === null) return null;
    return typeof v === "number" && Number.isInteger(v) && v >= 1900 && v <= 2100 ? v : `${name} must be a year from 1900 to 2100.`;
  };
  const from = year(r.yearFrom, "yearFrom");
  const to = year(r.yearTo, "yearTo");
  if (typeof from === "string") return from;
  if (typeof to === "string") return to;
  if (from !== null && to !== null && from > to) return "yearFrom is after yearTo.";
  const min = r.minCitations ?? 0;
  if (typeof min !== "number" || !Number.isInteger(min) || min < 0) return "minCitations must be a whole number of at least 0.";
  if (r.peerReviewedOnly === true && r.includePreprints === true) return "Preprints are not peer reviewed: choose one of the two.";
  return { academic: r.academic !== false, yearFrom: from, yearTo: to, minCitations: min, peerReviewedOnly: r.peerReviewedOnly === true, includePreprints: r.includePreprints === true };
}

function sourcesFor(s: SourceSettings): DraftRun["sources"] {
  if (!s.academic) return [];
  return SOURCE_POOL.filter(
    (p) =>
      (s.yearFrom === null || p.year >= s.yearFrom) &&
      (s.yearTo === null || p.year <= s.yearTo) &&
      p.citedBy >= s.minCitations &&
      (p.kind !== "preprint" || s.includePreprints) &&
      (!s.peerReviewedOnly || p.kind === "journal"),
  ).map(({ title, year, inText }) => ({ title, year, inText }));
}
const ACTIVE = new Set(["pending", "confirmed", "running"]);

const esc = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

function outlineFor(prompt: string): Section[] {
  const topic = prompt.replace(/\s+/g, " ").trim().slice(0, 80);
  return [
    { key: "intro", title: "Introduction", description: `Why “${topic}” matters and what this text argues.` },
    { key: "background", title: "Background", description: "What earlier work found." },
    { key: "discussion", title: "Discussion", description: "The main argument with evidence." },
    { key: "conclusion", title: "Conclusion", description: "What follows and what is left open." },
  ];
}

function titleOf(prompt: string): string {
  const first = prompt.replace(/\s+/g, " ").trim();
  return first.length > 70 ? `${first.slice(0, 67)}…` : first;
}

function wire(r: DraftRun) {
  const { ownerId: _o, prompt: _p, mode: _m, sourceSettings: _s, sourcesSearched: _q, ...rest } = r;
  return rest;
}

export function registerDrafts(app: StandIn): void {
  const runs = () => app.store<{ runs: DraftRun[] }>("drafts", () => ({ runs: [] })).runs;
  const signedIn = (ctx: Parameters<Parameters<StandIn["route"]>[2]>[0]) => authenticate(ctx)?.profile.id ?? null;
  const body = (ctx: { body: unknown }) => (typeof ctx.body === "object" && ctx.body !== null ? ctx.body : {}) as Record<string, unknown>;

  /** The document as the finished sections stand, written whenever one more is done. */
  const writeDone = (r: DraftRun) => {
    const doc = ownDocument(app, r.ownerId, r.documentId);
    if (!doc) return;
    const title = titleOf(r.prompt);
    const parts = r.outline
      .filter((s) => r.progress[s.key] === "done")
      .map((s) => `<h2>${esc(s.title)}</h2><p>${esc(s.description || `This section covers ${s.title.toLowerCase()}.`)} ${esc(r.sources[0]?.inText ?? "")}</p>`);
    writeDocumentContent(app, doc, `<h1>${esc(title)}</h1>${parts.join("")}`, title);
  };

  const advance = (r: DraftRun) => {
    if (r.status === "pending") {
      r.outline = outlineFor(r.prompt);
      r.status = r.mode === "outline" ? "outline_ready" : "running";
      if (r.status === "running") r.startedAt = new Date().toISOString();
      return;
    }
    if (r.status === "confirmed") {
      r.status = "running";
      r.startedAt = new Date().toISOString();
      return;
    }
    if (r.status !== "running") return;
    if (!r.sourcesSearched) {
      r.sourcesSearched = true;
      r.sources = sourcesFor(r.sourceSettings);
      return;
    }
    const next = r.outline.find((s) => r.progress[s.key] !== "done");
    if (!next) return;
    r.progress[next.key] = "done";
    writeDone(r);
    if (r.outline.every((s) => r.progress[s.key] === "done")) r.status = "completed";
  };

  app.route("GET", "/v1/drafts", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const documentId = ctx.url.searchParams.get("documentId") ?? "";
    const mine = runs()
      .filter((r) => r.ownerId === user && r.documentId === documentId)
      .reverse();
    if (mine[0]) advance(mine[0]);
    ctx.ok(mine.map(wire));
  });

  app.route("POST", "/v1/drafts", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const b = body(ctx);
    const doc = ownDocument(app, user, typeof b.documentId === "string" ? b.documentId : "");
    if (!doc) return ctx.fail(404, "NOT_FOUND", "Document not found");
    const prompt = typeof b.prompt === "string" ? b.prompt.trim() : "";
    if (!prompt) return ctx.fail(400, "VALIDATION_ERROR", "Describe what the draft should be about.");
    if (prompt.length > MAX_PROMPT) return ctx.fail(400, "VALIDATION_ERROR", `The description is longer than ${MAX_PROMPT} characters.`);
    const sourceSettings = readSourceSettings(b.sourceSettings);
    if (typeof sourceSettings === "string") return ctx.fail(400, "VALIDATION_ERROR", sourceSettings);
    if (runs().some((r) => r.documentId === doc.id && ACTIVE.has(r.status))) {
      return ctx.fail(409, "DRAFT_RUNNING", "A draft is already being written for this document.");
    }
    const profile = authenticate(ctx)!.profile;
    if (!spendQuota(app, profile, "draft.generate", 1)) return ctx.fail(402, "QUOTA_EXCEEDED", "You have used all the drafts your plan includes this month.");
    const run: DraftRun = {
      id: randomUUID(),
      documentId: doc.id,
      ownerId: user,
      prompt,
      mode: b.mode === "outline" ? "outline" : "full",
      status: "pending",
      outline: [],
      progress: {},
      sources: [],
      referencesRedacted: false,
      sourceSettings,
      failureReason: null,
      startedAt: null,
      createdAt: new Date().toISOString(),
    };
    runs().push(run);
    ctx.ok(wire(run), undefined, 201);
  });

  const own = (ctx: Parameters<Parameters<StandIn["route"]>[2]>[0]) => {
    const user = signedIn(ctx);
    if (!user) return null;
    const run = runs().find((r) => r.id === ctx.params.id && r.ownerId === user);
    if (!run) ctx.fail(404, "NOT_FOUND", "Draft not found");
    return run ?? null;
  };

  app.route("POST", "/v1/drafts/:id/confirm", (ctx) => {
    const run = own(ctx);
    if (!run) return;
    if (run.status !== "outline_ready") return ctx.fail(409, "INVALID_STATE", "The outline is not waiting for confirmation.");
    const sent = body(ctx).outline;
    if (Array.isArray(sent)) {
      const outline = sent
        .map((s) => s as Record<string, unknown>)
        .filter((s) => typeof s.title === "string" && s.title.trim() !== "")
        .slice(0, 20)
        .map((s, i) => ({
          key: typeof s.key === "string" && s.key ? s.key : `sec_${i + 1}`,
          title: String(s.title).trim(),
          description: typeof s.description === "string" ? s.description : "",
        }));
      if (outline.length === 0) return ctx.fail(400, "VALIDATION_ERROR", "The outline needs at least one titled section.");
      run.outline = outline;
    }
    run.status = "confirmed";
    ctx.ok(wire(run));
  });

  app.route("POST", "/v1/drafts/:id/cancel", (ctx) => {
    const run = own(ctx);
    if (!run) return;
    if (ACTIVE.has(run.status) || run.status === "outline_ready") run.status = Object.keys(run.progress).length > 0 ? "partial" : "cancelled";
    ctx.ok(wire(run));
  });
}
