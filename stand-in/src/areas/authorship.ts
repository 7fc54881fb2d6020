// Authorship: recorded editing events, the metrics and verdict made from them, the
// writer's checklist, and certificates signed with an Ed25519 key made when the stand-in
// starts (no key lives in the repository). A second origin plays the marketing site: it
// publishes the key bundle (with CORS) and sends "/verify/<id>" on to the app.
// Test controls alter a stored payload, rotate the key and script the batch answers.
import crypto, { randomUUID } from "node:crypto";
import http from "node:http";
import type { AddressInfo } from "node:net";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";
import { findOwnDocument, type StoredDocument } from "./documents.ts";
import { canonicalJson } from "../../../web/src/integrity/certificates/canonicalJson.ts";

export const KEY_BUNDLE_PATH = "/.well-known/kestro-pubkey.json";

interface StoredEvent {
  id: string;
  documentId: string;
  clientTs: string;
  type: string;
  source: string;
  content: string | null;
  metadata: Record<string, unknown>;
}

interface ChecklistState {
  workType: string;
  checked: Map<string, { checked: boolean; note?: string }>;
}

interface StoredCertificate {
  ownerId: string;
  payload: Record<string, unknown>;
  signature: string;
  signingKeyId: string;
  revokedAt: string | null;
  revokedReason: string | null;
  revokedNote: string | null;
  isSample: boolean;
}

interface AuthorshipState {
  events: Map<string, StoredEvent>;
  /** Characters already in a document when its recording began. */
  preexisting: Map<string, number>;
  checklists: Map<string, ChecklistState>;
  certificates: Map<string, StoredCertificate>;
  /** Statuses the next event batches answer with, in order (then 200). */
  batchStatuses: number[];
}

interface SigningKey {
  keyId: string;
  privateKey: crypto.KeyObject;
  pem: string;
  validUntil?: string;
}

interface Keys {
  current: SigningKey;
  previous: SigningKey[];
}

const keysOf = new WeakMap<StandIn, Keys>();
const marketingOf = new WeakMap<StandIn, http.Server>();

function makeKey(): SigningKey {
  const { privateKey, publicKey } = crypto.generateKeyPairSync("ed25519");
  const pem = publicKey.export({ type: "spki", format: "pem" }).toString();
  return { keyId: `kestro-signing-${new Date().toISOString().slice(0, 10)}-${crypto.randomBytes(3).toString("hex")}`, privateKey, pem };
}

function keys(app: StandIn): Keys {
  let k = keysOf.get(app);
  if (!k) {
    k = { current: makeKey(), previous: [] };
    keysOf.set(app, k);
  }
  return k;
}

function state(app: StandIn): AuthorshipState {
  return app.store<AuthorshipState>("authorship", () => ({
    events: new Map(),
    preexisting: new Map(),
    checklists: new Map(),
    certificates: new Map(),
    batchStatuses: [],
  }));
}

/** The marketing site's origin (its own port on loopback). */
export function marketingOrigin(app: StandIn): string {
  const server = marketingOf.get(app);
  const address = server?.address() as AddressInfo | null | undefined;
  return `http://127.0.0.1:${address?.port ?? 0}`;
}

export function keyBundle(app: StandIn) {
  const k = keys(app);
  return {
    keyId: k.current.keyId,
    pem: k.current.pem,
    previousKeys: k.previous.map((p) => ({ keyId: p.keyId, pem: p.pem, validUntil: p.validUntil })),
  };
}

function plainText(html: string): string {
  return html
    .replace(/<\/(p|h[1-6]|li|blockquote)>/g, "\n")
    .replace(/<[^>]*>/g, "")
    .replace(/&nbsp;/g, " ")
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&amp;/g, "&")
    .trim();
}

const ACTIVE_GAP_MS = 5 * 60_000;

/** What the server condenses from a document's events. */
export function metricsOf(app: StandIn, d: StoredDocument) {
  const events = [...state(app).events.values()].filter((e) => e.documentId === d.id).sort((a, b) => a.clientTs.localeCompare(b.clientTs));
  const edits = events.filter((e) => !e.type.startsWith("session_"));
  const sessions = new Set(events.map((e) => String(e.metadata.sessionId ?? "")));
  let keystrokes = 0;
  let pasted = 0;
  let ai = 0;
  let longestPaste = 0;
  let externalPastes = 0;
  for (const e of edits) {
    const length = e.content?.length ?? 0;
    if (typeof e.metadata.keystrokeCount === "number") keystrokes += e.metadata.keystrokeCount;
    if (e.source.startsWith("ai_")) ai += length;
    if (e.type === "paste") {
      pasted += length;
      longestPaste = Math.max(longestPaste, length);
      if (e.metadata.pasteSource === "external") externalPastes += 1;
    }
  }
  let active = 0;
  for (let i = 1; i < edits.length; i++) {
    const gap = Date.parse(edits[i]!.clientTs) - Date.parse(edits[i - 1]!.clientTs);
    if (gap > 0) active += Math.min(gap, ACTIVE_GAP_MS);
  }
  const inserted = keystrokes + pasted + ai;
  const pasteRatio = inserted ? pasted / inserted : 0;
  const aiRatio = inserted ? ai / inserted : 0;
  const minutes = active / 60_000;
  const reasons: Array<{ code: string; severity: "info" | "warn" | "fail"; message: string }> = [];
  if (keystrokes > 0) reasons.push({ code: "typed", severity: "info", message: `${keystrokes} characters were typed in the editor.` });
  if (externalPastes > 0)
    reasons.push({ code: "external_paste", severity: pasteRatio > 0.3 ? "warn" : "info", message: `${externalPastes} paste(s) came from outside the app.` });
  if (ai > 0) reasons.push({ code: "ai_content", severity: aiRatio > 0.5 ? "fail" : "warn", message: `${Math.round(aiRatio * 100)}% of the inserted text came from AI tools.` });
  // The tier speaks of AI use; pasting lowers the score and is named among the reasons.
  const tier = aiRatio > 0.5 ? "red" : aiRatio > 0.15 ? "yellow" : "green";
  const score = Math.max(0, Math.min(100, Math.round(100 - aiRatio * 80 - pasteRatio * 40)));
  return {
    documentId: d.id,
    totalEvents: edits.length,
    totalKeystrokes: keystrokes,
    totalPastedChars: pasted,
    totalAiInsertedChars: ai,
    totalSessions: sessions.size,
    totalActiveTimeMs: active,
    firstEdit: edits[0]?.clientTs ?? null,
    lastEdit: edits.at(-1)?.clientTs ?? null,
    typingSpeedMedian: minutes >= 0.05 && keystrokes > 0 ? Math.round(keystrokes / minutes) : null,
    pasteRatio,
    aiRatio,
    longestPasteChars: longestPaste,
    externalPasteCount: externalPastes,
    signals: { eventsStored: events.length },
    verdict: edits.length ? { tier, score, surfaceCap: "green", surfacesUsed: ["web"], reasons } : null,
    protectionEnabled: d.authorshipEnabled,
    preexistingChars: state(app).preexisting.get(d.id) ?? 0,
  };
}

const CHECKLIST_ITEMS = [
  { id: "core.own_words", group: "core", kind: "manual", label: "I wrote the text in my own words", help: "Paraphrase anything you took from a source." },
  { id: "core.find_sources", group: "core", kind: "hybrid", label: "I found and read my sources", help: "Keep a note of where each idea came from." },
  { id: "core.cite_sources", group: "core", kind: "hybrid", label: "I cited every source I used", help: "Quotes and paraphrases both need a citation." },
  { id: "core.typed_draft", group: "core", kind: "auto", label: "Most of the draft was typed in the editor", help: "Verified from the editing record." },
  { id: "type.thesis", group: "type", kind: "manual", label: "My thesis states a position", help: "Argumentative essays argue one claim." },
] as const;

const WORK_TYPE_ITEMS: Record<string, string[]> = { argumentative_essay: ["type.thesis"] };

function checklistOf(app: StandIn, d: StoredDocument) {
  const s = state(app);
  let c = s.checklists.get(d.id);
  if (!c) {
    c = { workType: "general", checked: new Map() };
    s.checklists.set(d.id, c);
  }
  const metrics = metricsOf(app, d);
  const typedMostly = metrics.totalKeystrokes > 0 && metrics.pasteRatio + metrics.aiRatio < 0.5;
  const items = CHECKLIST_ITEMS.filter((i) => i.group === "core" || (WORK_TYPE_ITEMS[c.workType] ?? []).includes(i.id)).map((i) => {
    const mark = c.checked.get(i.id);
    const status = i.kind === "auto" ? (typedMostly ? "auto_satisfied" : "open") : mark?.checked ? "user_checked" : "open";
    return { ...i, status, note: mark?.note ?? "" };
  });
  const core = items.filter((i) => i.group === "core");
  const type = items.filter((i) => i.group === "type");
  const done = (list: typeof items) => list.filter((i) => i.status === "auto_satisfied" || i.status === "user_checked").length;
  return {
    readiness: {
      percent: items.length ? Math.round((100 * done(items)) / items.length) : 0,
      coreDone: done(core),
      coreTotal: core.length,
      typeDone: done(type),
      typeTotal: type.length,
    },
    workType: c.workType,
    workTypeFromTemplate: false,
    items,
  };
}

const WORK_TYPES = ["general", "argumentative_essay", "research_paper", "literature_review", "reflective", "lab_report", "personal_statement"];

function sign(app: StandIn, payload: Record<string, unknown>): { signature: string; signingKeyId: string } {
  const k = keys(app).current;
  const signature = crypto.sign(null, Buffer.from(canonicalJson(payload), "utf8"), k.privateKey).toString("base64url");
  return { signature, signingKeyId: k.keyId };
}

function sha256(text: string): string {
  return crypto.createHash("sha256").update(text, "utf8").digest("hex");
}

function certificateWire(c: StoredCertificate) {
  return {
    payload: c.payload,
    signature: c.signature,
    signingKeyId: c.signingKeyId,
    ...(c.revokedAt ? { revokedAt: c.revokedAt, revokedReason: c.revokedReason } : {}),
    isSample: c.isSample,
  };
}

function listItem(id: string, c: StoredCertificate) {
  const verdict = (c.payload.verdict ?? {}) as { tier?: string; score?: number };
  return {
    certificateId: id,
    documentId: c.payload.documentId,
    documentTitle: c.payload.documentTitle,
    issuedAt: c.payload.issuedAt,
    revokedAt: c.revokedAt,
    tier: verdict.tier ?? null,
    score: verdict.score ?? null,
    isSample: c.isSample,
  };
}

/** Every account has one demonstration certificate, unsigned. */
function ensureSample(app: StandIn, ownerId: string): void {
  const s = state(app);
  for (const c of s.certificates.values()) if (c.ownerId === ownerId && c.isSample) return;
  const id = `sample-${ownerId.slice(0, 8)}-${randomUUID().slice(0, 8)}`;
  const issuedAt = new Date(Date.parse("2026-01-05T10:00:00Z")).toISOString();
  s.certificates.set(id, {
    ownerId,
    isSample: true,
    signature: "",
    signingKeyId: "sample",
    revokedAt: null,
    revokedReason: null,
    revokedNote: null,
    payload: {
      v: 2,
      certificateId: id,
      documentId: `sample-document-${ownerId.slice(0, 8)}`,
      documentTitle: "Sample essay: The water cycle",
      issuedAt,
      signingKeyId: "sample",
      publicKeyUrl: `${marketingOrigin(app)}${KEY_BUNDLE_PATH}`,
      period: { firstEdit: "2026-01-02T09:00:00.000Z", lastEdit: "2026-01-04T17:30:00.000Z" },
      verdict: { score: 92, tier: "green", reasons: [{ code: "typed", message: "Most of the text was typed in the editor." }] },
      metrics: {
        totalEvents: 5210, totalKeystrokes: 8940, totalPastedChars: 120, totalAiInsertedChars: 0, longestPasteChars: 120,
        totalSessions: 4, totalActiveTimeMs: 3 * 3_600_000 + 12 * 60_000, typingSpeedMedian: 168, aiRatio: 0, externalPasteCount: 1, pasteRatio: 0.013,
      },
      signals: {},
      verificationUrl: `${marketingOrigin(app)}/verify/${id}`,
      surfacesUsed: ["web"],
    },
  });
}

function issue(app: StandIn, ctx: Ctx, ownerId: string, email: string, d: StoredDocument, includeChecklist: boolean) {
  const metrics = metricsOf(app, d);
  if (!metrics.verdict) return ctx.fail(409, "NO_ACTIVITY", "Nothing has been recorded for this document yet.");
  if (metrics.verdict.tier === "red") return ctx.fail(409, "RED_TIER", "Red tier is self-view only — a certificate cannot be issued.");
  const id = randomUUID();
  const content = plainText(d.content);
  const recordedChars = metrics.totalKeystrokes + metrics.totalPastedChars + metrics.totalAiInsertedChars;
  const preexistingChars = metrics.preexistingChars;
  const origin = ctx.req.headers.origin ?? `http://${ctx.req.headers.host ?? "127.0.0.1"}`;
  const payload: Record<string, unknown> = {
    v: 2,
    certificateId: id,
    documentId: d.id,
    documentTitle: d.title,
    issuedAt: new Date().toISOString(),
    signingKeyId: keys(app).current.keyId,
    publicKeyUrl: `${marketingOrigin(app)}${KEY_BUNDLE_PATH}`,
    period: { firstEdit: metrics.firstEdit, lastEdit: metrics.lastEdit },
    verdict: { score: metrics.verdict.score, tier: metrics.verdict.tier, reasons: metrics.verdict.reasons.map(({ code, message }) => ({ code, message })) },
    metrics: {
      totalEvents: metrics.totalEvents,
      totalKeystrokes: metrics.totalKeystrokes,
      totalPastedChars: metrics.totalPastedChars,
      totalAiInsertedChars: metrics.totalAiInsertedChars,
      longestPasteChars: metrics.longestPasteChars,
      totalSessions: metrics.totalSessions,
      totalActiveTimeMs: metrics.totalActiveTimeMs,
      typingSpeedMedian: metrics.typingSpeedMedian,
      generationRatio: metrics.aiRatio,
      aiRatio: metrics.aiRatio,
      externalPasteCount: metrics.externalPasteCount,
      pasteRatio: metrics.pasteRatio,
    },
    signals: metrics.signals,
    verificationUrl: `${origin}/verify/${encodeURIComponent(id)}`,
    contentHash: sha256(content),
    contentLength: content.length,
    verifiedEmailDomain: email.split("@")[1] ?? "",
    emailHash: sha256(email.toLowerCase()),
    surfacesUsed: metrics.verdict.surfacesUsed,
    preexistingChars,
    recordedChars,
    historyIncomplete: preexistingChars > 0 && preexistingChars > recordedChars / 4,
    disclaimer: "This record describes how the document was edited in the app. It is not a judgement of academic integrity.",
  };
  if (includeChecklist) {
    const list = checklistOf(app, d);
    const ticked = list.items.filter((i) => i.status === "auto_satisfied" || i.status === "user_checked");
    payload.checklist = {
      items: ticked.map((i) => ({
        id: i.id,
        label: i.label,
        trust: i.status === "auto_satisfied" ? "signed" : "attested",
        ...(i.status === "auto_satisfied" ? { evidence: "From the editing record" } : {}),
        ...(i.note ? { note: i.note } : {}),
      })),
      coreDone: list.readiness.coreDone,
      coreTotal: list.readiness.coreTotal,
    };
  }
  const signed = sign(app, payload);
  const stored: StoredCertificate = { ownerId, payload, ...signed, revokedAt: null, revokedReason: null, revokedNote: null, isSample: false };
  state(app).certificates.set(id, stored);
  ctx.ok(certificateWire(stored), undefined, 201);
}

// A one-page PDF that names the certificate; the real server renders the full record.
function smallPdf(title: string, id: string): Buffer {
  const safe = (s: string) => s.replace(/[^\x20-\x7e]/g, "?").replace(/[()\\]/g, "\\$&");
  const text = `BT /F1 18 Tf 72 720 Td (Authorship certificate) Tj 0 -28 Td /F1 12 Tf (${safe(title)}) Tj 0 -20 Td (${safe(id)}) Tj ET`;
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    `<< /Length ${text.length} >>\nstream\n${text}\nendstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  let out = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")}`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

function startMarketing(app: StandIn): void {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    if (url.pathname === KEY_BUNDLE_PATH) {
      res.writeHead(200, { "content-type": "application/json", "access-control-allow-origin": "*", "cache-control": "no-store" });
      res.end(JSON.stringify(keyBundle(app)));
      return;
    }
    const verify = /^\/verify\/([^/]+)$/.exec(url.pathname);
    if (verify) {
      res.writeHead(302, { location: `${app.origin}/verify/${verify[1]}` });
      res.end();
      return;
    }
    res.writeHead(404, { "content-type": "text/plain" });
    res.end("not found");
  });
  server.listen(0, "127.0.0.1");
  server.unref();
  marketingOf.set(app, server);
  app.server.on("close", () => server.close());
}

/** Lets the served app fetch the key bundle from the marketing origin and names that origin to it. */
function marketingInHtml(html: string, origin: string): string {
  const widened = html.replace(/(<meta http-equiv="Content-Security-Policy" content=")([^"]*)"/, (_all, head: string, policy: string) => {
    const next = policy
      .split(";")
      .map((directive) => (directive.trim().split(/\s+/)[0] === "connect-src" ? `${directive.trimEnd()} ${origin}` : directive))
      .join(";");
    return `${head}${next}"`;
  });
  return widened.replace("</head>", `<meta name="kestro-local-marketing-origin" content="${origin}"></head>`);
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function registerAuthorship(app: StandIn): void {
  startMarketing(app);
  app.addHtmlTransform((html) => marketingInHtml(html, marketingOrigin(app)));

  const own = (ctx: Ctx) => {
    const user = authenticate(ctx);
    if (!user) return null;
    const d = findOwnDocument(app, user.profile.id, ctx.params.id ?? "");
    if (!d) {
      ctx.fail(404, "NOT_FOUND", "Document not found");
      return null;
    }
    return { user, d };
  };

  app.route("POST", "/v1/authorship/events/batch", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const scripted = state(app).batchStatuses.shift();
    if (scripted !== undefined && scripted !== 200) {
      return ctx.fail(scripted, `HTTP_${scripted}`, "Scripted failure", undefined, scripted === 429 || scripted === 503 ? { "retry-after": "1" } : undefined);
    }
    const events = (ctx.body as { events?: unknown } | undefined)?.events;
    if (!Array.isArray(events)) return ctx.fail(400, "VALIDATION_ERROR", "events must be a list");
    let stored = 0;
    for (const raw of events as Array<Record<string, unknown>>) {
      const id = text(raw?.id);
      const documentId = text(raw?.documentId);
      // Repeats (the unload path may send a batch twice) are kept once.
      if (!id || state(app).events.has(id)) continue;
      const d = findOwnDocument(app, user.profile.id, documentId);
      if (!d || !d.authorshipEnabled) continue;
      state(app).events.set(id, {
        id,
        documentId,
        clientTs: text(raw.clientTs) || new Date().toISOString(),
        type: text(raw.type),
        source: text(raw.source),
        content: typeof raw.content === "string" ? raw.content : null,
        metadata: typeof raw.metadata === "object" && raw.metadata !== null ? (raw.metadata as Record<string, unknown>) : {},
      });
      stored += 1;
    }
    ctx.ok({ accepted: stored });
  });

  app.route("POST", "/v1/authorship/documents/:id/recording", (ctx) => {
    const found = own(ctx);
    if (!found) return;
    const { d } = found;
    if (!d.authorshipEnabled) {
      d.authorshipEnabled = true;
      state(app).preexisting.set(d.id, plainText(d.content).length);
    }
    ctx.ok(metricsOf(app, d));
  });

  app.route("GET", "/v1/authorship/documents/:id/metrics", (ctx) => {
    const found = own(ctx);
    if (!found) return;
    if (!found.d.authorshipEnabled) return ctx.fail(409, "AUTHORSHIP_NOT_ENABLED", "Authorship protection is not enabled for this document.");
    ctx.ok(metricsOf(app, found.d));
  });

  app.route("GET", "/v1/authorship/documents/:id/checklist", (ctx) => {
    const found = own(ctx);
    if (found) ctx.ok(checklistOf(app, found.d));
  });

  app.route("PATCH", "/v1/authorship/documents/:id/checklist", (ctx) => {
    const found = own(ctx);
    if (!found) return;
    const b = (ctx.body ?? {}) as { workType?: unknown; item?: { id?: unknown; checked?: unknown; note?: unknown } };
    checklistOf(app, found.d);
    const c = state(app).checklists.get(found.d.id)!;
    if (b.workType !== undefined) {
      if (typeof b.workType !== "string" || !WORK_TYPES.includes(b.workType)) return ctx.fail(400, "VALIDATION_ERROR", "Unknown work type");
      c.workType = b.workType;
    } else if (b.item && typeof b.item.id === "string") {
      const note = typeof b.item.note === "string" ? b.item.note.trim().slice(0, 280) : undefined;
      c.checked.set(b.item.id, { checked: b.item.checked === true, ...(note ? { note } : {}) });
    } else {
      return ctx.fail(400, "VALIDATION_ERROR", "Send workType or item");
    }
    ctx.ok(checklistOf(app, found.d));
  });

  app.route("POST", "/v1/authorship/documents/:id/certificates", (ctx) => {
    const found = own(ctx);
    if (!found) return;
    const include = (ctx.body as { includeChecklist?: unknown } | undefined)?.includeChecklist === true;
    issue(app, ctx, found.user.profile.id, found.user.profile.email, found.d, include);
  });

  app.route("GET", "/v1/authorship/certificates", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    ensureSample(app, user.profile.id);
    const documentId = ctx.url.searchParams.get("documentId");
    const limit = Math.max(1, Math.min(100, Number(ctx.url.searchParams.get("limit") ?? 50) || 50));
    const items = [...state(app).certificates.entries()]
      .filter(([, c]) => c.ownerId === user.profile.id && (!documentId || c.payload.documentId === documentId))
      .sort(([, a], [, b]) => String(b.payload.issuedAt).localeCompare(String(a.payload.issuedAt)))
      .slice(0, limit)
      .map(([id, c]) => listItem(id, c));
    ctx.ok({ items });
  });

  app.route("POST", "/v1/authorship/certificates/:id/revoke", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const c = state(app).certificates.get(ctx.params.id ?? "");
    if (!c || c.ownerId !== user.profile.id) return ctx.fail(404, "NOT_FOUND", "Certificate not found");
    const reason = text((ctx.body as { reason?: unknown } | undefined)?.reason).trim();
    if (reason.length < 3 || reason.length > 500) return ctx.fail(400, "VALIDATION_ERROR", "A reason of 3 to 500 characters is required");
    if (c.isSample) return ctx.fail(400, "SAMPLE_CERTIFICATE", "The sample certificate cannot be revoked");
    if (!c.revokedAt) {
      c.revokedAt = new Date().toISOString();
      // Verifiers see a category, never the writer's own words.
      c.revokedReason = "Withdrawn by the author";
      c.revokedNote = reason;
    }
    ctx.ok(listItem(ctx.params.id!, c));
  });

  app.route("GET", "/v1/certificates/:id", (ctx) => {
    const c = state(app).certificates.get(ctx.params.id ?? "");
    if (!c) return ctx.fail(404, "NOT_FOUND", "Certificate not found");
    ctx.ok(certificateWire(c));
  });

  app.route("GET", "/v1/certificates/:id/pdf", (ctx) => {
    const c = state(app).certificates.get(ctx.params.id ?? "");
    if (!c) return ctx.fail(404, "NOT_FOUND", "Certificate not found");
    const pdf = smallPdf(String(c.payload.documentTitle ?? ""), ctx.params.id!);
    ctx.res.writeHead(200, { "content-type": "application/pdf", "content-length": String(pdf.length), "content-disposition": `inline; filename="certificate.pdf"` });
    ctx.res.end(pdf);
  });

  // Test controls.
  app.route("POST", "/__control/authorship/tamper", (ctx) => {
    const b = (ctx.body ?? {}) as { certificateId?: unknown; path?: unknown; value?: unknown };
    const c = state(app).certificates.get(text(b.certificateId));
    const path = text(b.path).split(".").filter(Boolean);
    if (!c || path.length === 0) return ctx.send(400, { error: "certificateId and path are required" });
    let target: Record<string, unknown> = c.payload;
    for (const key of path.slice(0, -1)) target = (target[key] ??= {}) as Record<string, unknown>;
    target[path.at(-1)!] = b.value;
    ctx.send(200, { ok: true });
  });
  app.route("POST", "/__control/authorship/rotate-key", (ctx) => {
    const k = keys(app);
    const validUntil = text((ctx.body as { validUntil?: unknown } | undefined)?.validUntil) || new Date().toISOString();
    k.previous.unshift({ ...k.current, validUntil });
    k.current = makeKey();
    ctx.send(200, { keyId: k.current.keyId, previousKeyId: k.previous[0]!.keyId });
  });
  app.route("POST", "/__control/authorship/batch-statuses", (ctx) => {
    const statuses = (ctx.body as { statuses?: unknown } | undefined)?.statuses;
    state(app).batchStatuses = Array.isArray(statuses) ? statuses.filter((s): s is number => Number.isInteger(s)) : [];
    ctx.send(200, { ok: true });
  });
  app.route("GET", "/__control/authorship/events", (ctx) => {
    const documentId = ctx.url.searchParams.get("documentId");
    ctx.send(200, { events: [...state(app).events.values()].filter((e) => !documentId || e.documentId === documentId) });
  });
  // A local build whose page the stand-in does not serve (the desktop shell) takes the
  // stand-in's own origin for the marketing site.
  app.route("GET", KEY_BUNDLE_PATH, (ctx) => ctx.send(200, keyBundle(app), { "access-control-allow-origin": "*" }));
  app.route("GET", "/__control/authorship/marketing", (ctx) => ctx.send(200, { origin: marketingOrigin(app) }));
}
