// Documents with revisions and versions. Every stored change raises the revision;
// a save that names an older expected revision is refused with REVISION_CONFLICT
// (in the object body shape, or the older bare shape when a test asks for it).
import { randomUUID } from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate, findUserByEmail } from "./identity.ts";

export interface StoredDocument {
  id: string;
  ownerId: string;
  title: string;
  content: string;
  revision: number;
  createdAt: string;
  updatedAt: string;
  authorshipEnabled: boolean;
  isSample: boolean;
  brief: string;
  folderId: string | null;
  isFavorite: boolean;
  deletedAt: string | null;
}

export interface StoredVersion {
  id: string;
  documentId: string;
  label: string | null;
  isPinned: boolean;
  trigger: string;
  createdAt: string;
  content: string;
}

interface DocumentsState {
  documents: Map<string, StoredDocument>;
  versions: StoredVersion[];
  /** Idempotency keys of creates: user + key -> document id. */
  creates: Map<string, string>;
  conflictShape: "object" | "bare";
  clock: number;
}

const MAX_IMPORT_BYTES = 25 * 1024 * 1024;
const MAX_LABEL = 120;

function wordCount(html: string): number {
  const text = html.replace(/<[^>]*>/g, " ").replace(/&nbsp;/g, " ").trim();
  return text === "" ? 0 : text.split(/\s+/).length;
}

function excerpt(html: string): string {
  return html.replace(/<[^>]*>/g, " ").replace(/\s+/g, " ").trim().slice(0, 200);
}

function wire(d: StoredDocument) {
  const { ownerId: _o, deletedAt: _d, ...rest } = d;
  return { ...rest, wordCount: wordCount(d.content) };
}

function versionWire(v: StoredVersion, withContent: boolean) {
  const base = { id: v.id, label: v.label, isPinned: v.isPinned, trigger: v.trigger, createdAt: v.createdAt, wordCount: wordCount(v.content) };
  return withContent ? { ...base, content: v.content } : base;
}

function documentsState(app: StandIn): DocumentsState {
  return app.store<DocumentsState>("documents", () => ({
    documents: new Map(),
    versions: [],
    creates: new Map(),
    conflictShape: "object",
    clock: Date.parse("2026-01-01T00:00:00.000Z"),
  }), { keep: true });
}

/** How many documents a user keeps (the trash does not count). */
export function documentCount(app: StandIn, ownerId: string): number {
  let count = 0;
  for (const d of documentsState(app).documents.values()) if (d.ownerId === ownerId && !d.deletedAt) count += 1;
  return count;
}

export function registerDocuments(app: StandIn): void {
  const state = () => documentsState(app);
  // Strictly increasing times, so "updatedAt" orders stored changes even within a millisecond.
  const now = () => {
    const s = state();
    s.clock = Math.max(s.clock + 1, Date.now());
    return new Date(s.clock).toISOString();
  };

  const signedIn = (ctx: Ctx): string | null => authenticate(ctx)?.profile.id ?? null;
  const own = (ctx: Ctx, user: string): StoredDocument | null => {
    const d = state().documents.get(ctx.params.id ?? "");
    if (!d || d.ownerId !== user || d.deletedAt) {
      ctx.fail(404, "NOT_FOUND", "Document not found");
      return null;
    }
    return d;
  };
  const body = (ctx: Ctx): Record<string, unknown> =>
    typeof ctx.body === "object" && ctx.body !== null ? (ctx.body as Record<string, unknown>) : {};

  const addVersion = (d: StoredDocument, trigger: string, content: string, label: string | null = null) => {
    const v: StoredVersion = { id: randomUUID(), documentId: d.id, label, isPinned: false, trigger, createdAt: now(), content };
    state().versions.push(v);
    return v;
  };

  const create = (user: string, fields: Partial<StoredDocument>): StoredDocument => {
    const at = now();
    const d: StoredDocument = {
      id: randomUUID(),
      ownerId: user,
      title: "Untitled document",
      content: "<p></p>",
      revision: 1,
      createdAt: at,
      updatedAt: at,
      authorshipEnabled: false,
      isSample: false,
      brief: "",
      folderId: null,
      isFavorite: false,
      deletedAt: null,
      ...fields,
    };
    state().documents.set(d.id, d);
    return d;
  };

  const conflict = (ctx: Ctx, d: StoredDocument) => {
    if (state().conflictShape === "bare") ctx.failBare(409, "REVISION_CONFLICT");
    else ctx.fail(409, "REVISION_CONFLICT", "The document changed since it was loaded", { revision: d.revision });
  };

  /** Applies a save; answers false (after sending the conflict) when the expected revision is stale. */
  const applySave = (ctx: Ctx, d: StoredDocument, b: Record<string, unknown>): boolean => {
    if (b.expectedRevision !== undefined && b.expectedRevision !== null && b.expectedRevision !== d.revision) {
      conflict(ctx, d);
      return false;
    }
    let changed = false;
    if (typeof b.content === "string" && b.content !== d.content) {
      d.content = b.content;
      changed = true;
    }
    if (typeof b.title === "string" && b.title.trim() !== "" && b.title !== d.title) {
      d.title = [...b.title].slice(0, 255).join("");
      changed = true;
    }
    for (const key of ["brief", "isFavorite", "authorshipEnabled", "folderId"] as const) {
      if (b[key] !== undefined && b[key] !== d[key]) {
        (d as unknown as Record<string, unknown>)[key] = b[key];
        changed = true;
      }
    }
    if (changed) {
      d.revision += 1;
      d.updatedAt = now();
    }
    return true;
  };

  const list = (user: string, q: URLSearchParams) => {
    let items = [...state().documents.values()].filter((d) => d.ownerId === user);
    items = q.get("deletedOnly") === "true" ? items.filter((d) => d.deletedAt) : items.filter((d) => !d.deletedAt);
    if (q.has("folderId")) {
      const folder = q.get("folderId") || null;
      items = items.filter((d) => d.folderId === folder);
    }
    if (q.get("isFavorite") === "true") items = items.filter((d) => d.isFavorite);
    const search = (q.get("search") ?? q.get("q") ?? "").toLowerCase();
    if (search) items = items.filter((d) => d.title.toLowerCase().includes(search) || excerpt(d.content).toLowerCase().includes(search));
    const sort = (q.get("sort") ?? "updatedAt") as keyof StoredDocument;
    const dir = q.get("order") === "asc" ? 1 : -1;
    items.sort((a, b) => (String(a[sort]) < String(b[sort]) ? -dir : String(a[sort]) > String(b[sort]) ? dir : 0));
    return items;
  };

  app.route("GET", "/v1/documents", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const items = list(user, ctx.url.searchParams);
    const limit = Math.max(1, Math.min(100, Number(ctx.url.searchParams.get("limit") ?? 50) || 50));
    const start = Number(ctx.url.searchParams.get("cursor") ?? 0) || 0;
    const page = items.slice(start, start + limit);
    const hasMore = start + limit < items.length;
    ctx.ok(
      page.map((d) => ({ ...wire(d), excerpt: excerpt(d.content) })),
      { cursor: hasMore ? String(start + limit) : null, hasMore, total: items.length },
    );
  });

  app.route("GET", "/v1/documents/recent", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    ctx.ok(list(user, new URLSearchParams({ sort: "updatedAt" })).slice(0, 10).map((d) => ({ ...wire(d), excerpt: excerpt(d.content) })));
  });

  app.route("GET", "/v1/documents/search", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const items = list(user, ctx.url.searchParams);
    ctx.ok({ items: items.map((d) => ({ ...wire(d), excerpt: excerpt(d.content) })), total: items.length });
  });

  app.route("POST", "/v1/documents", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const key = ctx.req.headers["idempotency-key"];
    const seen = typeof key === "string" ? state().creates.get(`${user}:${key}`) : undefined;
    const existing = seen ? state().documents.get(seen) : undefined;
    if (existing) {
      ctx.ok(wire(existing), undefined, 201);
      return;
    }
    const b = body(ctx);
    const d = create(user, {
      ...(typeof b.title === "string" ? { title: b.title } : {}),
      ...(typeof b.content === "string" ? { content: b.content } : {}),
      ...(typeof b.folderId === "string" ? { folderId: b.folderId } : {}),
    });
    if (typeof key === "string") state().creates.set(`${user}:${key}`, d.id);
    ctx.ok(wire(d), undefined, 201);
  });

  app.route("POST", "/v1/documents/import", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    if (Buffer.byteLength(ctx.rawBody) > MAX_IMPORT_BYTES) {
      ctx.fail(413, "FILE_TOO_LARGE", "The file is too large.");
      return;
    }
    const name = /filename="([^"]*)"/.exec(ctx.rawBody)?.[1] ?? "Imported document";
    const d = create(user, { title: name.replace(/\.[^.]+$/, "") });
    addVersion(d, "import", d.content);
    ctx.ok(wire(d), undefined, 201);
  });

  app.route("GET", "/v1/documents/:id", (ctx) => {
    const user = signedIn(ctx);
    const d = user && own(ctx, user);
    if (d) ctx.ok(wire(d));
  });

  const save = (ctx: Ctx) => {
    const user = signedIn(ctx);
    const d = user && own(ctx, user);
    if (!d) return;
    if (applySave(ctx, d, body(ctx))) ctx.ok(wire(d));
  };
  app.route("PATCH", "/v1/documents/:id", save);
  app.route("PUT", "/v1/documents/:id", save);

  app.route("DELETE", "/v1/documents/:id", (ctx) => {
    const user = signedIn(ctx);
    const d = user && own(ctx, user);
    if (!d) return;
    d.deletedAt = now();
    ctx.ok({ id: d.id });
  });

  // Moves the caller's documents to the trash; ids of other owners, unknown ids and
  // documents already in the trash are skipped and not counted.
  app.route("POST", "/v1/documents/bulk-delete", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const ids = body(ctx).ids;
    if (!Array.isArray(ids) || ids.length === 0 || !ids.every((id) => typeof id === "string")) {
      ctx.fail(400, "VALIDATION_ERROR", "ids must be a non-empty list of document ids");
      return;
    }
    let processed = 0;
    for (const id of new Set(ids as string[])) {
      const d = state().documents.get(id);
      if (!d || d.ownerId !== user || d.deletedAt) continue;
      d.deletedAt = now();
      processed += 1;
    }
    ctx.ok({ processed });
  });

  app.route("GET", "/v1/documents/:id/versions", (ctx) => {
    const user = signedIn(ctx);
    const d = user && own(ctx, user);
    if (!d) return;
    const versions = state().versions.filter((v) => v.documentId === d.id).reverse();
    ctx.ok(versions.map((v) => versionWire(v, false)));
  });

  app.route("POST", "/v1/documents/:id/versions", (ctx) => {
    const user = signedIn(ctx);
    const d = user && own(ctx, user);
    if (!d) return;
    const label = body(ctx).label;
    ctx.ok(versionWire(addVersion(d, "manual", d.content, typeof label === "string" ? label.slice(0, MAX_LABEL) : null), false), undefined, 201);
  });

  app.route("POST", "/v1/documents/:id/versions/conflict-copy", (ctx) => {
    const user = signedIn(ctx);
    const d = user && own(ctx, user);
    if (!d) return;
    const content = body(ctx).content;
    if (typeof content !== "string") {
      ctx.fail(400, "VALIDATION_ERROR", "content is required");
      return;
    }
    ctx.ok(versionWire(addVersion(d, "conflict_copy", content), false), undefined, 201);
  });

  const version = (ctx: Ctx, d: StoredDocument): StoredVersion | null => {
    const v = state().versions.find((x) => x.id === ctx.params.versionId && x.documentId === d.id);
    if (!v) ctx.fail(404, "NOT_FOUND", "Version not found");
    return v ?? null;
  };

  app.route("GET", "/v1/documents/:id/versions/:versionId", (ctx) => {
    const user = signedIn(ctx);
    const d = user && own(ctx, user);
    const v = d && version(ctx, d);
    if (v) ctx.ok(versionWire(v, true));
  });

  app.route("PATCH", "/v1/documents/:id/versions/:versionId", (ctx) => {
    const user = signedIn(ctx);
    const d = user && own(ctx, user);
    const v = d && version(ctx, d);
    if (!v) return;
    const b = body(ctx);
    if (b.label !== undefined) v.label = typeof b.label === "string" && b.label.trim() !== "" ? b.label.slice(0, MAX_LABEL) : null;
    if (typeof b.isPinned === "boolean") v.isPinned = b.isPinned;
    ctx.ok(versionWire(v, false));
  });

  app.route("DELETE", "/v1/documents/:id/versions/:versionId", (ctx) => {
    const user = signedIn(ctx);
    const d = user && own(ctx, user);
    const v = d && version(ctx, d);
    if (!v) return;
    state().versions = state().versions.filter((x) => x !== v);
    ctx.ok({ id: v.id });
  });

  app.route("POST", "/v1/documents/:id/versions/:versionId/restore", (ctx) => {
    const user = signedIn(ctx);
    const d = user && own(ctx, user);
    const v = d && version(ctx, d);
    if (!d || !v) return;
    const expected = body(ctx).expectedRevision;
    if (expected !== undefined && expected !== d.revision) {
      conflict(ctx, d);
      return;
    }
    addVersion(d, "pre_restore", d.content);
    d.content = v.content;
    d.revision += 1;
    d.updatedAt = now();
    ctx.ok(wire(d));
  });

  // Test controls: seed documents for a user, edit one as another client would,
  // read the stored copy, and pick the conflict body shape.
  app.route("POST", "/__control/documents/seed", (ctx) => {
    const b = body(ctx);
    const user =
      typeof b.userId === "string" ? b.userId : typeof b.email === "string" ? (findUserByEmail(app, b.email)?.profile.id ?? null) : null;
    const docs = Array.isArray(b.documents) ? (b.documents as Array<Partial<StoredDocument>>) : [];
    if (!user) {
      ctx.send(400, { error: "userId or the e-mail of a known user is required" });
      return;
    }
    ctx.send(200, { documents: docs.map((fields) => wire(create(user, fields))) });
  });
  app.route("POST", "/__control/documents/:id/edit", (ctx) => {
    const d = state().documents.get(ctx.params.id ?? "");
    if (!d) {
      ctx.send(404, { error: "no such document" });
      return;
    }
    applySave(ctx, d, { ...body(ctx), expectedRevision: undefined });
    ctx.send(200, { document: wire(d) });
  });
  app.route("GET", "/__control/documents/:id", (ctx) => {
    const d = state().documents.get(ctx.params.id ?? "");
    if (!d) ctx.send(404, { error: "no such document" });
    else ctx.send(200, { document: wire(d), versions: state().versions.filter((v) => v.documentId === d.id).map((v) => versionWire(v, true)) });
  });
  app.route("POST", "/__control/documents/conflict-shape", (ctx) => {
    const shape = body(ctx).shape;
    if (shape !== "object" && shape !== "bare") {
      ctx.send(400, { error: "shape is object or bare" });
      return;
    }
    state().conflictShape = shape;
    ctx.send(200, { ok: true });
  });
}
