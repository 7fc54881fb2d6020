// The assistant's sessions, runs and event streams. Nothing here is intelligent: each
// message plays a script (a queued one from a test, else the scripted demo of
// assistantDemo.ts), and the finished answer is stored with the session.
// A run keeps its event log, so a reader can re-attach with "?lastEventId=" and get
// everything after that id, then follow the live run. Scripts can shape the framing
// (CR LF, multi-line data, split UTF-8, non-JSON frames with ids, heartbeats, an
// unterminated last frame) and stall: every reader attached at that moment goes
// silent with its socket held open, and the run waits until a new reader attaches.
import { randomUUID } from "node:crypto";
import type http from "node:http";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";
import { quotaOverview, spendQuota } from "./billing.ts";
import { findDocument } from "./documents.ts";
import { demoScript, readResearchSources } from "./assistantDemo.ts";
import { defaultPlanControls, stepBatch, type PlanControls, type SavedPlan } from "./assistantPlans.ts";
import { ownAttachments, registerAssistantAttachments } from "./assistantAttachments.ts";

export interface Framing {
  crlf?: boolean;
  /** JSON spread over several "data:" lines. */
  multiLineData?: boolean;
  /** Every frame is written in two pieces cut inside a multi-byte character. */
  splitUtf8?: boolean;
  /** A frame with an id and data that is not JSON before every event. */
  junkFrames?: boolean;
  /** A heartbeat frame before every event. */
  heartbeats?: boolean;
  /** The last frame is not closed by a blank line. */
  unterminatedLast?: boolean;
}

export type ScriptStep =
  | { event: Record<string, unknown> }
  | { delayMs: number }
  /** Waits until a test releases the run through the control. */
  | { gate: true }
  /** Attached readers go silent; the run continues once a new reader attaches. */
  | { stall: true }
  /** Events decided when the run gets there (plan steps see pauses requested meanwhile); `stop` ends the run. */
  | { compute: () => { events: Array<Record<string, unknown>>; stop?: boolean } };

export interface Script {
  steps: ScriptStep[];
  framing?: Framing;
  /** Answer the message with this status and error body instead of a stream. */
  failWith?: { status: number; body: unknown };
}

interface LogEntry {
  id: number;
  /** An event, or the raw text of a frame that is not JSON. */
  payload: Record<string, unknown> | string;
  last: boolean;
}

interface Reader {
  res: http.ServerResponse;
  afterId: number;
  silent: boolean;
  queue: Promise<void>;
}

interface Run {
  runId: string;
  sessionId: string;
  documentId: string | null;
  ownerId: string;
  status: "running" | "completed" | "cancelled";
  log: LogEntry[];
  framing: Framing;
  readers: Set<Reader>;
  gate: (() => void) | null;
  attachWaiter: (() => void) | null;
  /** Plan streams are not re-attachable and not listed as a session's run. */
  kind: "message" | "plan";
  onFinish?: (run: Run) => void;
}

interface StoredMessage {
  id: string;
  role: "user" | "assistant";
  content: string;
  createdAt: string;
  toolEvents: Array<Record<string, unknown>>;
  context?: unknown;
  attachments?: unknown;
  plan?: SavedPlan;
}

interface AssistantSession {
  id: string;
  ownerId: string;
  documentId: string | null;
  title: string;
  archived: boolean;
  pinned: boolean;
  createdAt: string;
  updatedAt: string;
  messages: StoredMessage[];
}

interface AssistantState {
  sessions: Map<string, AssistantSession>;
  runs: Map<string, Run>;
  scripts: Script[];
  planScripts: Script[];
  /** Plans proposed by runs, by message id: their steps for plan execution. */
  plans: Map<string, { sessionId: string; steps: Array<{ id: string; title: string }> }>;
  messages: Array<{ sessionId: string; body: unknown }>;
  upsellDismissals: Array<{ userId: string; sessionId: string; capability: string }>;
  planControls: PlanControls;
  /** Every execute request as sent, for tests that check what a resume re-runs. */
  planRequests: Array<{ sessionId: string; planMessageId: string; body: unknown }>;
  /** Plans paused by the writer, by message id. */
  pausedPlans: Set<string>;
  /** Prepared (never delivered) step results, by "<planMessageId>/<stepId>". */
  stepResults: Map<string, { ownerId: string; batch: unknown; baseSnapshot: string; documentId: string | null; text: string }>;
}

const state = (app: StandIn) =>
  app.store<AssistantState>("assistant", () => ({
    sessions: new Map(),
    runs: new Map(),
    scripts: [],
    planScripts: [],
    plans: new Map(),
    messages: [],
    upsellDismissals: [],
    planControls: defaultPlanControls(),
    planRequests: [],
    pausedPlans: new Set(),
    stepResults: new Map(),
  }));

// Open stream responses per stand-in, so a reset can close them (the state that knew
// them is gone by the time the reset hooks run).
const openReaders = new WeakMap<StandIn, Set<http.ServerResponse>>();

function trackReader(app: StandIn, res: http.ServerResponse): void {
  let set = openReaders.get(app);
  if (!set) openReaders.set(app, (set = new Set()));
  set.add(res);
  res.on("close", () => set.delete(res));
}

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

// ---- framing ------------------------------------------------------------------------

function frameText(entry: LogEntry, framing: Framing): string {
  const nl = framing.crlf ? "\r\n" : "\n";
  let data: string[];
  if (typeof entry.payload === "string") data = [entry.payload];
  else if (framing.multiLineData) data = JSON.stringify(entry.payload, null, 2).split("\n");
  else data = [JSON.stringify(entry.payload)];
  let text = `id: ${entry.id}${nl}` + data.map((line) => `data: ${line}${nl}`).join("");
  if (!(entry.last && framing.unterminatedLast)) text += nl;
  if (framing.heartbeats) text = `data: {"type":"heartbeat"}${nl}${nl}` + text;
  return text;
}

/** Cuts the bytes inside the first multi-byte character, when there is one. */
function splitInsideCharacter(bytes: Buffer): Buffer[] {
  const lead = bytes.findIndex((b) => b >= 0xc0);
  if (lead < 0) return [bytes];
  return [bytes.subarray(0, lead + 1), bytes.subarray(lead + 1)];
}

function write(reader: Reader, entry: LogEntry, framing: Framing): void {
  const bytes = Buffer.from(frameText(entry, framing), "utf8");
  const pieces = framing.splitUtf8 ? splitInsideCharacter(bytes) : [bytes];
  reader.queue = reader.queue.then(async () => {
    for (const [i, piece] of pieces.entries()) {
      if (reader.res.destroyed) return;
      // A short pause between the pieces makes them arrive as separate reads.
      if (i > 0) await sleep(15);
      reader.res.write(piece);
    }
  });
}

// ---- runs ---------------------------------------------------------------------------

function openStream(ctx: Ctx): void {
  ctx.res.writeHead(200, {
    "content-type": "text/event-stream; charset=utf-8",
    "cache-control": "no-store",
    connection: "keep-alive",
  });
  ctx.res.flushHeaders();
}

function attach(run: Run, ctx: Ctx, afterId: number): void {
  openStream(ctx);
  trackReader(ctx.app, ctx.res);
  const reader: Reader = { res: ctx.res, afterId, silent: false, queue: Promise.resolve() };
  for (const entry of run.log) if (entry.id > afterId) write(reader, entry, run.framing);
  if (run.status !== "running") {
    void reader.queue.then(() => ctx.res.end());
    return;
  }
  run.readers.add(reader);
  ctx.res.on("close", () => run.readers.delete(reader));
  const waiter = run.attachWaiter;
  run.attachWaiter = null;
  waiter?.();
}

function append(run: Run, payload: Record<string, unknown> | string, last: boolean): void {
  const entry: LogEntry = { id: run.log.length + 1, payload, last };
  run.log.push(entry);
  for (const reader of run.readers) if (!reader.silent) write(reader, entry, run.framing);
}

function finish(run: Run, status: Run["status"]): void {
  if (run.status !== "running") return;
  run.status = status;
  run.onFinish?.(run);
  for (const reader of run.readers) {
    // Silent readers stay open: a stalled connection never ends on its own.
    if (!reader.silent) void reader.queue.then(() => reader.res.end());
  }
  run.gate?.();
  run.attachWaiter?.();
}

async function play(app: StandIn, run: Run, steps: ScriptStep[]): Promise<void> {
  const lastEvent = steps.reduce((last, step, i) => ("event" in step ? i : last), -1);
  for (const [i, step] of steps.entries()) {
    if (run.status !== "running") return;
    if ("event" in step) {
      const event = step.event;
      if (run.framing.junkFrames) append(run, "this frame carries no JSON", false);
      append(run, event, i === lastEvent);
      if (event.type === "plan" && typeof event.messageId === "string") {
        const plan = event.plan as { steps?: Array<{ id: string; title: string }> } | undefined;
        state(app).plans.set(event.messageId, { sessionId: run.sessionId, steps: plan?.steps ?? [] });
      }
    } else if ("delayMs" in step) {
      await sleep(step.delayMs);
    } else if ("gate" in step) {
      await new Promise<void>((resolve) => (run.gate = resolve));
      run.gate = null;
    } else if ("compute" in step) {
      const { events, stop } = step.compute();
      for (const event of events) append(run, event, false);
      if (stop) break;
    } else if ("stall" in step) {
      for (const reader of run.readers) reader.silent = true;
      await new Promise<void>((resolve) => (run.attachWaiter = resolve));
    }
  }
  finish(run, "completed");
}

/** The answer a run gave, as the session stores it: its text and its tool calls. */
function answerOf(run: Run): StoredMessage {
  let content = "";
  let plan: { messageId: string; plan: SavedPlan } | null = null;
  const tools = new Map<string, Record<string, unknown>>();
  for (const entry of run.log) {
    const e = entry.payload;
    if (typeof e === "string") continue;
    if (e.type === "text_delta" && typeof e.text === "string") content += e.text;
    else if (e.type === "plan" && typeof e.messageId === "string") plan = { messageId: e.messageId, plan: e.plan as SavedPlan };
    else if (e.type === "tool_call" && typeof e.callId === "string") tools.set(e.callId, { callId: e.callId, tool: e.tool, args: e.args, status: "running" });
    else if (e.type === "tool_result" && typeof e.callId === "string") {
      const call = tools.get(e.callId) ?? { callId: e.callId, tool: "unknown", args: null };
      tools.set(e.callId, { ...call, status: e.ok ? "ok" : "error", data: e.data, error: e.error });
    }
  }
  // A message that proposed a plan carries the plan's id, so executing it finds it again.
  return {
    id: plan?.messageId ?? "msg_" + randomUUID().slice(0, 12),
    role: "assistant",
    content,
    createdAt: new Date().toISOString(),
    toolEvents: [...tools.values()],
    ...(plan ? { plan: plan.plan } : {}),
  };
}

/**
 * The stand-in's only edit: for a message starting "/edit", up to three sentences of the
 * sent document snapshot are rewritten, one proposed edit each, in one batch.
 */
export function editScript(prompt: string, documentId: string | null, snapshot: string): Script {
  const steps: ScriptStep[] = [];
  let count = 0;
  for (const match of snapshot.matchAll(/[^\n.!?]+[.!?]/g)) {
    if (count === 3) break;
    const lead = match[0].length - match[0].trimStart().length;
    const sentence = match[0].trim();
    // Headings, list and quote markers are Markdown syntax, not sentences to rewrite.
    if (sentence.length < 8 || /^[#*>|\d]/.test(sentence)) continue;
    const from = match.index + lead;
    count += 1;
    steps.push({
      event: {
        type: "edit",
        edit: {
          id: `s${count}`,
          kind: "replace",
          from,
          to: from + sentence.length,
          anchorHint: sentence.slice(0, 40),
          text: `In short, ${sentence.charAt(0).toLowerCase()}${sentence.slice(1)}`,
          reason: `Sentence ${count}: a clearer lead-in`,
          offsetBasis: "markdown",
        },
      },
    });
  }
  const summary = count === 0 ? "Nothing to rewrite" : `Rewrote ${count} ${count === 1 ? "sentence" : "sentences"}`;
  steps.push({ event: { type: "text_delta", text: summary + "." } });
  if (count > 0) {
    steps.push({
      event: { type: "edit_batch_done", batchId: "edit_" + randomUUID().replace(/-/g, "").slice(0, 12), documentRevision: 0, summary, ...(documentId ? { documentId } : {}) },
    });
  }
  steps.push({ event: { type: "context_report", report: contextReport(prompt, documentId) } });
  steps.push({ event: { type: "message_end" } });
  return { steps };
}

function contextReport(prompt: string, documentId: string | null) {
  return {
    ceilingTokens: 128_000,
    usedTokens: 400 + Math.ceil(prompt.length / 4),
    systemChars: 1600,
    refsChars: 0,
    document: documentId ? { totalChars: 0, includedChars: 0 } : null,
    history: { includedMessages: 1, droppedMessages: 0 },
  };
}

function startRun(
  app: StandIn,
  ctx: Ctx,
  init: Omit<Run, "runId" | "status" | "log" | "readers" | "gate" | "attachWaiter" | "framing" | "onFinish"> & Pick<Run, "onFinish">,
  script: Script,
  withRunStart: boolean,
): void {
  const run: Run = {
    ...init,
    runId: "run_" + randomUUID().replace(/-/g, "").slice(0, 16),
    status: "running",
    log: [],
    framing: script.framing ?? {},
    readers: new Set(),
    gate: null,
    attachWaiter: null,
  };
  state(app).runs.set(run.runId, run);
  attach(run, ctx, 0);
  const steps: ScriptStep[] = withRunStart ? [{ event: { type: "run_start", runId: run.runId } }, ...script.steps] : script.steps;
  void play(app, run, steps);
}

// ---- routes -------------------------------------------------------------------------

function sessionWire(s: AssistantSession) {
  const { ownerId: _owner, messages, archived, ...rest } = s;
  return { ...rest, archived, archivedAt: archived ? s.updatedAt : null, messageCount: messages.length };
}

function newSession(ownerId: string, documentId: string | null, title = ""): AssistantSession {
  const now = new Date().toISOString();
  return {
    id: "ses_" + randomUUID().replace(/-/g, "").slice(0, 16),
    ownerId,
    documentId,
    title,
    archived: false,
    pinned: false,
    createdAt: now,
    updatedAt: now,
    messages: [],
  };
}

function quotaLimit(app: StandIn, user: Parameters<typeof quotaOverview>[1]): number | null {
  const usage = quotaOverview(app, user).features.cowriter as { limit?: number | null } | undefined;
  return usage?.limit ?? null;
}

function ownSession(ctx: Ctx, userId: string, id: string): AssistantSession | null {
  const session = state(ctx.app).sessions.get(id);
  if (!session || session.ownerId !== userId) {
    ctx.fail(404, "SESSION_NOT_FOUND", "Session not found");
    return null;
  }
  return session;
}

function registerRoutes(app: StandIn): void {
  app.route("GET", "/v1/cowriter/sessions", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const params = ctx.url.searchParams;
    const documentId = params.get("documentId");
    const limit = Number(params.get("limit") ?? "50");
    const q = (params.get("q") ?? "").trim().toLowerCase();
    const list = [...state(app).sessions.values()]
      .filter((s) => s.ownerId === user.profile.id && (documentId === null || s.documentId === documentId))
      .filter((s) => params.get("includeArchived") === "true" || !s.archived)
      .filter((s) => params.get("pinned") !== "true" || s.pinned)
      .filter((s) => q === "" || s.title.toLowerCase().includes(q) || s.messages.some((m) => m.content.toLowerCase().includes(q)))
      .sort((a, b) => b.updatedAt.localeCompare(a.updatedAt))
      .slice(0, Number.isFinite(limit) && limit > 0 ? limit : 50);
    ctx.ok(list.map(sessionWire));
  });

  app.route("POST", "/v1/cowriter/sessions", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = (ctx.body ?? {}) as { documentId?: unknown };
    const session = newSession(user.profile.id, typeof body.documentId === "string" ? body.documentId : null);
    state(app).sessions.set(session.id, session);
    ctx.ok(sessionWire(session), undefined, 201);
  });

  app.route("GET", "/v1/cowriter/sessions/:id", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const session = ownSession(ctx, user.profile.id, ctx.params.id!);
    if (session) ctx.ok({ ...sessionWire(session), messages: session.messages });
  });

  app.route("PATCH", "/v1/cowriter/sessions/:id", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const session = ownSession(ctx, user.profile.id, ctx.params.id!);
    if (!session) return;
    const body = (ctx.body ?? {}) as { pinned?: unknown; title?: unknown; archived?: unknown };
    if (typeof body.pinned === "boolean") session.pinned = body.pinned;
    if (typeof body.title === "string" && body.title.trim() !== "") session.title = body.title.trim().slice(0, 200);
    if (typeof body.archived === "boolean") session.archived = body.archived;
    session.updatedAt = new Date().toISOString();
    ctx.ok(sessionWire(session));
  });

  app.route("DELETE", "/v1/cowriter/sessions/:id", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const session = ownSession(ctx, user.profile.id, ctx.params.id!);
    if (!session) return;
    state(app).sessions.delete(session.id);
    ctx.ok({ id: session.id, deleted: true });
  });

  app.route("POST", "/v1/cowriter/sessions/:id/duplicate", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const session = ownSession(ctx, user.profile.id, ctx.params.id!);
    if (!session) return;
    const copy = newSession(user.profile.id, session.documentId, session.title);
    copy.messages = session.messages.map((m) => ({ ...m, id: "msg_" + randomUUID().slice(0, 12) }));
    state(app).sessions.set(copy.id, copy);
    ctx.ok(sessionWire(copy), undefined, 201);
  });

  app.route("POST", "/v1/cowriter/upsell/dismiss", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = (ctx.body ?? {}) as { sessionId?: unknown; capability?: unknown };
    state(app).upsellDismissals.push({ userId: user.profile.id, sessionId: String(body.sessionId ?? ""), capability: String(body.capability ?? "") });
    ctx.ok({ dismissed: true });
  });

  app.route("POST", "/v1/cowriter/sessions/:id/messages", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const session = ownSession(ctx, user.profile.id, ctx.params.id!);
    if (!session) return;
    const s = state(app);
    const body = (ctx.body ?? {}) as { prompt?: unknown; skillId?: unknown; mode?: unknown };
    const skillId = typeof body.skillId === "string" && body.skillId.trim() !== "" ? body.skillId.trim() : null;
    // A chosen skill stands for the message when the writer added nothing to it.
    if (typeof body.prompt !== "string" || (body.prompt.trim() === "" && !skillId)) {
      return ctx.fail(400, "VALIDATION_ERROR", "prompt is required");
    }
    const busy = [...s.runs.values()].some((r) => r.kind === "message" && r.sessionId === session.id && r.status === "running");
    if (busy) return ctx.fail(409, "RUN_ACTIVE", "A run is already active in this session");
    const research = readResearchSources((body as { sources?: unknown }).sources);
    if (!research.ok) return ctx.fail(400, "VALIDATION_ERROR", research.message);
    const queued = s.scripts.shift();
    if (queued?.failWith) return ctx.send(queued.failWith.status, queued.failWith.body);
    if (!spendQuota(app, user.profile, "cowriter", 1)) {
      const limit = quotaLimit(app, user);
      return limit === 0
        ? ctx.send(402, { error: { code: "feature_not_available", message: "AI chat is not available on the current plan" } })
        : ctx.send(402, { error: { code: "quota_exceeded", message: "Quota exceeded for AI messages" } });
    }
    const request = ctx.body as { prompt: string; skillId?: unknown; documentSnapshot?: unknown; anchor?: unknown; context?: unknown; attachmentIds?: unknown; attachmentSection?: unknown };
    const attached = ownAttachments(app, user.profile.id, request.attachmentIds);
    const section = typeof request.attachmentSection === "string" ? request.attachmentSection : null;
    const snapshot = typeof request.documentSnapshot === "string" ? request.documentSnapshot : "";
    // "/edit" rewrites up to three sentences of the snapshot as one batch (the review bar's tests).
    const script: Script = queued ?? (request.prompt.trimStart().startsWith("/edit") ? editScript(request.prompt, session.documentId, snapshot) : {
      steps: demoScript({
        prompt: request.prompt,
        ...(typeof request.skillId === "string" ? { skillId: request.skillId } : {}),
        ...(typeof body.mode === "string" ? { mode: body.mode } : {}),
        snapshot: typeof request.documentSnapshot === "string" ? request.documentSnapshot : "",
        ...(request.anchor && typeof request.anchor === "object" ? { anchor: request.anchor as { text?: string } } : {}),
        documentId: session.documentId,
        userId: user.profile.id,
        plan: user.profile.plan,
        historyMessages: session.messages.length,
        attachments: attached.map((a) => ({ kind: a.kind, name: a.title ?? a.name, ...(a.outline ? { outline: a.outline } : {}), ...(a.estimatedPages ? { pages: a.estimatedPages } : {}) })),
        ...(section ? { section } : {}),
        ...(research.sources ? { sources: research.sources } : {}),
      }),
    });
    s.messages.push({ sessionId: session.id, body: ctx.body });
    const now = new Date().toISOString();
    session.updatedAt = now;
    const shown = request.prompt.trim() || `/${skillId}`;
    session.messages.push({
      id: "msg_" + randomUUID().slice(0, 12),
      role: "user",
      content: shown,
      createdAt: now,
      toolEvents: [],
      context: request.context,
      ...(attached.length > 0 ? { attachments: attached.map((a) => ({ attachmentId: a.id, kind: a.kind, name: a.title ?? a.name, ...(a.kind === "word" && section ? { section } : {}) })) } : {}),
    });
    // The server names a chat after its first message, a moment later.
    if (session.title === "") {
      setTimeout(() => {
        if (session.title === "") session.title = shown.slice(0, 48);
      }, 500);
    }
    const onFinish = (run: Run) => {
      session.messages.push(answerOf(run));
      session.updatedAt = new Date().toISOString();
    };
    startRun(app, ctx, { sessionId: session.id, documentId: session.documentId, ownerId: user.profile.id, kind: "message", onFinish }, script, true);
  });

  app.route("GET", "/v1/cowriter/runs/active", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const sessionId = ctx.url.searchParams.get("sessionId") ?? "";
    const runs = [...state(app).runs.values()].filter(
      (r) => r.kind === "message" && r.sessionId === sessionId && r.ownerId === user.profile.id,
    );
    const run = runs.at(-1);
    ctx.ok({ run: run ? { runId: run.runId, status: run.status, documentId: run.documentId } : null });
  });

  app.route("GET", "/v1/cowriter/runs/:runId/stream", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const run = state(app).runs.get(ctx.params.runId!);
    if (!run || run.kind !== "message" || run.ownerId !== user.profile.id) {
      return ctx.fail(404, "RUN_NOT_FOUND", "Run not found");
    }
    const after = Number(ctx.url.searchParams.get("lastEventId") ?? "0");
    attach(run, ctx, Number.isInteger(after) && after > 0 ? after : 0);
  });

  app.route("POST", "/v1/cowriter/runs/:runId/cancel", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const run = state(app).runs.get(ctx.params.runId!);
    if (!run || run.ownerId !== user.profile.id) return ctx.fail(404, "RUN_NOT_FOUND", "Run not found");
    finish(run, "cancelled");
    ctx.ok({ runId: run.runId, status: run.status });
  });

  app.route("POST", "/v1/cowriter/sessions/:id/plan/:planMessageId/execute", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const session = ownSession(ctx, user.profile.id, ctx.params.id!);
    if (!session) return;
    const s = state(app);
    const planMessageId = ctx.params.planMessageId!;
    s.planRequests.push({ sessionId: session.id, planMessageId, body: ctx.body });
    const message = session.messages.find((m) => m.id === planMessageId && m.plan);
    const legacy = s.plans.get(planMessageId);
    const queued = s.planScripts.shift();
    if (!message && !legacy && !queued) return ctx.fail(404, "PLAN_NOT_FOUND", "Plan not found");
    const body = (ctx.body ?? {}) as { approvedStepIds?: unknown; modifiedSteps?: unknown; documentSnapshot?: unknown };
    const approved = Array.isArray(body.approvedStepIds) ? body.approvedStepIds.filter((x): x is string => typeof x === "string") : [];
    if (queued) {
      if (queued.failWith) return ctx.send(queued.failWith.status, queued.failWith.body);
      return startRun(app, ctx, { sessionId: session.id, documentId: session.documentId, ownerId: user.profile.id, kind: "plan" }, queued, false);
    }
    const steps = message?.plan?.steps ?? legacy!.steps;
    const snapshot = typeof body.documentSnapshot === "string" ? body.documentSnapshot : "";
    const renamed = Array.isArray(body.modifiedSteps) ? (body.modifiedSteps as Array<{ id?: unknown; title?: unknown }>) : [];
    s.pausedPlans.delete(planMessageId);
    const execution = message?.plan ? (message.plan.execution ??= { approvedStepIds: [], paused: false, steps: {}, instructions: {} }) : null;
    if (execution) {
      execution.approvedStepIds = [...new Set([...execution.approvedStepIds, ...approved])];
      execution.paused = false;
      for (const r of renamed) if (typeof r.id === "string" && typeof r.title === "string") execution.instructions[r.id] = { title: r.title };
    }
    const controls = s.planControls;
    const script: ScriptStep[] = [];
    const chosen = steps.filter((step) => approved.includes(step.id));
    for (const step of chosen) {
      const index = steps.indexOf(step);
      const title = execution?.instructions[step.id]?.title ?? step.title;
      script.push({ delayMs: controls.stepDelayMs });
      script.push({
        compute: () => {
          if (s.pausedPlans.has(planMessageId) && !controls.ignorePause) {
            if (execution) execution.paused = true;
            return { events: [{ type: "plan_paused" }], stop: true };
          }
          if (controls.skipSteps.includes(step.id)) {
            if (execution) execution.steps[step.id] = { status: "skipped", title };
            return { events: [{ type: "plan_step_skipped", stepId: step.id }] };
          }
          return { events: [{ type: "plan_step_start", stepId: step.id }] };
        },
      });
      script.push({ delayMs: controls.stepDelayMs });
      script.push({
        compute: () => {
          if (controls.skipSteps.includes(step.id)) return { events: [] };
          if (controls.failSteps.includes(step.id)) {
            if (execution) execution.steps[step.id] = { status: "failed", title };
            return { events: [{ type: "plan_step_failed", stepId: step.id, error: "The step could not be completed" }] };
          }
          const batch = stepBatch({ ...step, title }, index, snapshot, session.documentId);
          const hasChanges = batch.searchReplaceBlocks.length > 0;
          if (execution) execution.steps[step.id] = { status: "generated", title, hasChanges, ...(session.documentId ? { documentId: session.documentId } : {}) };
          if (controls.prepareSteps.includes(step.id)) {
            s.stepResults.set(`${planMessageId}/${step.id}`, { ownerId: user.profile.id, batch, baseSnapshot: snapshot, documentId: session.documentId, text: title });
            return { events: [{ type: "plan_step_prepared", stepId: step.id, hasChanges, documentId: session.documentId }] };
          }
          return { events: [{ type: "plan_step_done", stepId: step.id, batch }] };
        },
      });
    }
    script.push({
      compute: () => {
        const stillPaused = s.pausedPlans.has(planMessageId) && !controls.ignorePause;
        if (stillPaused) {
          if (execution) execution.paused = true;
          return { events: [{ type: "plan_paused" }] };
        }
        return { events: [{ type: "plan_done" }] };
      },
    });
    startRun(app, ctx, { sessionId: session.id, documentId: session.documentId, ownerId: user.profile.id, kind: "plan" }, { steps: script }, false);
  });

  const planOf = (ctx: Ctx) => {
    const user = authenticate(ctx);
    if (!user) return null;
    const session = ownSession(ctx, user.profile.id, ctx.params.id!);
    if (!session) return null;
    const message = session.messages.find((m) => m.id === ctx.params.planMessageId && m.plan);
    if (!message && !state(app).plans.has(ctx.params.planMessageId!)) {
      ctx.fail(404, "PLAN_NOT_FOUND", "Plan not found");
      return null;
    }
    return { user, session, message };
  };

  app.route("POST", "/v1/cowriter/sessions/:id/plan/:planMessageId/pause", (ctx) => {
    if (!planOf(ctx)) return;
    state(app).pausedPlans.add(ctx.params.planMessageId!);
    ctx.ok({ pauseRequested: true });
  });

  app.route("DELETE", "/v1/cowriter/sessions/:id/plan/:planMessageId/pause", (ctx) => {
    const found = planOf(ctx);
    if (!found) return;
    state(app).pausedPlans.delete(ctx.params.planMessageId!);
    if (found.message?.plan?.execution) found.message.plan.execution.paused = false;
    ctx.ok({ paused: false });
  });

  app.route("GET", "/v1/cowriter/sessions/:id/plan/:planMessageId/steps/:stepId/result", (ctx) => {
    const found = planOf(ctx);
    if (!found) return;
    const saved = state(app).stepResults.get(`${ctx.params.planMessageId}/${ctx.params.stepId}`);
    if (!saved || saved.ownerId !== found.user.profile.id) return ctx.fail(404, "RESULT_NOT_FOUND", "No saved result for this step");
    const document = saved.documentId ? findDocument(app, saved.documentId) : null;
    ctx.ok({
      type: "plan_step_done",
      stepId: ctx.params.stepId,
      batch: saved.batch,
      text: saved.text,
      baseSnapshot: saved.baseSnapshot,
      documentId: saved.documentId,
      matchesBaseSnapshot: state(app).planControls.resultMatches,
      ...(document ? { currentDocumentContent: document.content } : {}),
    });
  });
}

// ---- test controls --------------------------------------------------------------------

function registerControls(app: StandIn): void {
  // Queue scripts for the next messages (or plan executions), in order.
  app.route("POST", "/__control/assistant/script", (ctx) => {
    const body = (ctx.body ?? {}) as { scripts?: Script[]; planScripts?: Script[] };
    const s = state(app);
    s.scripts.push(...(body.scripts ?? []));
    s.planScripts.push(...(body.planScripts ?? []));
    ctx.send(200, { queued: s.scripts.length, planQueued: s.planScripts.length });
  });

  // Steers the next plan executions: failing, skipped and prepared steps, ignored pauses.
  app.route("POST", "/__control/assistant/plan", (ctx) => {
    const s = state(app);
    s.planControls = { ...defaultPlanControls(), ...((ctx.body ?? {}) as Partial<PlanControls>) };
    ctx.send(200, s.planControls);
  });

  // Lets every run waiting at a gate go on.
  app.route("POST", "/__control/assistant/release", (ctx) => {
    let released = 0;
    for (const run of state(app).runs.values()) {
      if (run.gate) {
        run.gate();
        released++;
      }
    }
    ctx.send(200, { released });
  });

  app.route("GET", "/__control/assistant/runs", (ctx) => {
    const s = state(app);
    ctx.send(200, {
      runs: [...s.runs.values()].map((r) => ({
        runId: r.runId,
        sessionId: r.sessionId,
        kind: r.kind,
        status: r.status,
        events: r.log.length,
        readers: r.readers.size,
      })),
      messages: s.messages,
      upsellDismissals: s.upsellDismissals,
      planRequests: s.planRequests,
    });
  });
}

export function registerAssistant(app: StandIn): void {
  registerRoutes(app);
  registerAssistantAttachments(app);
  registerControls(app);
  app.onReset(() => {
    // Streams of the old state (stalled ones included) would otherwise stay open.
    for (const res of openReaders.get(app) ?? []) res.destroy();
  });
}
