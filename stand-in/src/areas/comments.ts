// Comment threads on documents, per user: list, create (with its anchor and first
// comment), reply, open or resolve, delete. A thread is only ever seen by the owner
// of its document.
import { randomUUID } from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { ownedDocument } from "./documents.ts";
import { authenticate } from "./identity.ts";

const MAX_BODY = 10_000;

interface StoredComment {
  id: string;
  body: string;
  createdAt: string;
}

interface StoredThread {
  id: string;
  ownerId: string;
  documentId: string;
  status: "open" | "resolved";
  createdAt: string;
  anchorFrom: number;
  anchorTo: number;
  comments: StoredComment[];
}

function state(app: StandIn): { threads: StoredThread[]; clock: number } {
  return app.store("comments", () => ({ threads: [] as StoredThread[], clock: 0 }), { keep: true });
}

/** Strictly increasing times, so sorting by them is stable within a millisecond. */
function now(app: StandIn): string {
  const s = state(app);
  s.clock = Math.max(s.clock + 1, Date.now());
  return new Date(s.clock).toISOString();
}

const newId = (prefix: string) => prefix + randomUUID().replace(/-/g, "").slice(0, 16);

function wire(t: StoredThread) {
  const { ownerId: _owner, ...rest } = t;
  return rest;
}

function bodyText(ctx: Ctx): string | null {
  const body = (ctx.body ?? {}) as { body?: unknown };
  if (typeof body.body !== "string" || body.body.trim() === "") {
    ctx.fail(400, "VALIDATION_ERROR", "body is required");
    return null;
  }
  if (body.body.length > MAX_BODY) {
    ctx.fail(400, "VALIDATION_ERROR", `body is longer than ${MAX_BODY} characters`);
    return null;
  }
  return body.body.trim();
}

function ownThread(ctx: Ctx, userId: string): StoredThread | null {
  const thread = state(ctx.app).threads.find((t) => t.id === ctx.params.threadId && t.ownerId === userId);
  if (!thread) ctx.fail(404, "NOT_FOUND", "Comment thread not found");
  return thread ?? null;
}

export function registerComments(app: StandIn): void {
  app.route("GET", "/v1/documents/:id/comment-threads", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    if (!ownedDocument(app, user.profile.id, ctx.params.id!)) return ctx.fail(404, "NOT_FOUND", "Document not found");
    ctx.ok(state(app).threads.filter((t) => t.documentId === ctx.params.id && t.ownerId === user.profile.id).map(wire));
  });

  app.route("POST", "/v1/documents/:id/comment-threads", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    if (!ownedDocument(app, user.profile.id, ctx.params.id!)) return ctx.fail(404, "NOT_FOUND", "Document not found");
    const raw = (ctx.body ?? {}) as { anchorFrom?: unknown; anchorTo?: unknown };
    const from = raw.anchorFrom;
    const to = raw.anchorTo;
    if (!Number.isInteger(from) || !Number.isInteger(to) || (from as number) < 0 || (to as number) < (from as number)) {
      return ctx.fail(400, "VALIDATION_ERROR", "anchorFrom and anchorTo must be positions with anchorFrom <= anchorTo");
    }
    const body = bodyText(ctx);
    if (body === null) return;
    const at = now(app);
    const thread: StoredThread = {
      id: newId("thr_"),
      ownerId: user.profile.id,
      documentId: ctx.params.id!,
      status: "open",
      createdAt: at,
      anchorFrom: from as number,
      anchorTo: to as number,
      comments: [{ id: newId("cmt_"), body, createdAt: at }],
    };
    state(app).threads.push(thread);
    ctx.ok(wire(thread), undefined, 201);
  });

  app.route("POST", "/v1/comment-threads/:threadId/comments", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const thread = ownThread(ctx, user.profile.id);
    if (!thread) return;
    const body = bodyText(ctx);
    if (body === null) return;
    const comment = { id: newId("cmt_"), body, createdAt: now(app) };
    thread.comments.push(comment);
    ctx.ok(comment, undefined, 201);
  });

  app.route("PATCH", "/v1/comment-threads/:threadId", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const thread = ownThread(ctx, user.profile.id);
    if (!thread) return;
    const status = (ctx.body as { status?: unknown } | undefined)?.status;
    if (status !== "open" && status !== "resolved") return ctx.fail(400, "VALIDATION_ERROR", "status must be open or resolved");
    thread.status = status;
    ctx.ok(wire(thread));
  });

  app.route("DELETE", "/v1/comment-threads/:threadId", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const thread = ownThread(ctx, user.profile.id);
    if (!thread) return;
    const s = state(app);
    s.threads = s.threads.filter((t) => t !== thread);
    ctx.ok({ deleted: true });
  });
}
