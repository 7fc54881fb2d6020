// Documents with revisions and versions. Every stored change raises the revision;
// a save that names an older expected revision is refused with REVISION_CONFLICT
// (in the object body shape, or the older bare shape when a test asks for it).
import { randomUUID } from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { convertDocx, ImportRefused } from "./docxImport.ts";
import { ownFolder, registerFolders } from "./folders.ts";
import { registerOrganize } from "./organize.ts";
import { registerWritingMap } from "./writingMap.ts";
import { authenticate, findUserByEmail, findUserById, onUserCreated } from "./identity.ts";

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
  /** Shared through a link; the stand-in has no sharing of its own, tests seed it. */
  isShared?: boolean;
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
/** How long the trash keeps a document; older ones are gone for good. */
const TRASH_RETENTION_DAYS = 30;
const DAY_MS = 24 * 60 * 60 * 1000;

export const WELCOME_DOCUMENT =
  "<h1>Welcome to Kestro</h1>" +
  "<p>This is your first document. Write here; it saves itself as you go.</p>" +
  "<ul><li><p>Select a sentence to see the language tools.</p></li>" +
  "<li><p>Open <strong>Documents</strong> to file your work in folders and projects.</p></li></ul>";

function wordCount(html: string): number {
  const text = html.replace(/<[^>]*>/g, " ").replace(/&nbsp;/g, " ").trim();
  return text === "" ? 0 : text.split(/\s+/).length;
}

function excerpt(html: string): string {
  return html.replace(/<[^>]*>/g, " ").replace(/\s+/g, " ").trim().slice(0, 200);
}

function wire(d: StoredDocument) {
  const { ownerId: _o, deletedAt: _d, isShared: _s, ...rest } = d;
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

/** The user's document (not in the trash), or null. */
export function ownedDocument(app: StandIn, ownerId: string, id: string): StoredDocument | null {
  const d = documentsState(app).documents.get(id);
  return d && d.ownerId === ownerId && !d.deletedAt ? d : null;
}

/** Strictly increasing times, so "updatedAt" orders stored changes even within a millisecond. */
function documentTime(app: StandIn): string {
  const s = documentsState(app);
  s.clock = Math.max(s.clock + 1, Date.now());
  return new Date(s.clock).toISOString();
}

/** Content written by the server itself (a draft run): a new revision, as a save would make. */
export function writeDocumentContent(app: StandIn, d: StoredDocument, content: string, title?: string): void {
  d.content = content;
  if (title) d.title = title;
  d.revision += 1;
  d.updatedAt = documentTime(app);
}

/** A stored document by id (in the trash too), for areas that keep records about documents. */
export function findDocument(app: StandIn, id: string): StoredDocument | null {
  return documentsState(app).documents.get(id) ?? null;
}

/** Makes a document of `ownerId` (other areas make documents too: onboarding's landing document). */
/** The signed-in owner's document (not in the trash), or null. */
export function ownDocument(app: StandIn, ownerId: string, id: string): StoredDocument | null {
  const d = documentsState(app).documents.get(id);
  return d && d.ownerId === ownerId && !d.deletedAt ? d : null;
}

export function addDocument(app: StandIn, ownerId: string, fields: Partial<StoredDocument>): StoredDocument {
  const at = documentTime(app);
  const d: StoredDocument = {
    id: randomUUID(),
    ownerId,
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
  documentsState(app).documents.set(d.id, d);
  return d;
}

/** A document of `ownerId` that is not in the trash, or null. */
export function findOwnDocument(app: StandIn, ownerId: string, id: string): StoredDocument | null {
  const d = documentsState(app).documents.get(id);
  return d && d.ownerId === ownerId && !d.deletedAt ? d : null;
}

export function registerDocuments(app: StandIn): void {
  const state = () => documentsState(app);
  const now = () => documentTime(app);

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

  const create = (user: string, fields: Partial<StoredDocument>) => addDocument(app, user, fields);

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
    // No brief is stored as an empty one: the record always carries a string.
    if (b.brief === null) b = { ...b, brief: "" };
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

  /** Trashed documents older than the retention are removed for good. */
  const trashCutoff = (): string => {
    const cutoff = new Date(Date.now() - TRASH_RETENTION_DAYS * DAY_MS).toISOString();
    for (const d of [...state().documents.values()]) if (d.deletedAt && d.deletedAt < cutoff) removeForGood(d.id);
    return cutoff;
  };

  const removeForGood = (id: string) => {
    state().documents.delete(id);
    state().versions = state().versions.filter((v) => v.documentId !== id);
  };

  const list = (user: string, q: URLSearchParams) => {
    let items = [...state().documents.values()].filter((d) => d.ownerId === user);
    items = q.get("deletedOnly") === "true" ? items.filter((d) => d.deletedAt) : items.filter((d) => !d.deletedAt);
    if (q.get("sharedOnly") === "true") items = items.filter((d) => d.isShared);
    const from = Date.parse(q.get("dateFrom") ?? "");
    const to = Date.parse(q.get("dateTo") ?? "");
    if (!Number.isNaN(from)) items = items.filter((d) => Date.parse(d.createdAt) >= from);
    if (!Number.isNaN(to)) items = items.filter((d) => Date.parse(d.createdAt) <= to);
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
    const trash = ctx.url.searchParams.get("deletedOnly") === "true";
    const cutoff = trash ? trashCutoff() : null;
    const items = list(user, ctx.url.searchParams);
    const limit = Math.max(1, Math.min(100, Number(ctx.url.searchParams.get("limit") ?? 50) || 50));
    const start = Number(ctx.url.searchParams.get("cursor") ?? 0) || 0;
    const page = items.slice(start, start + limit);
    const hasMore = start + limit < items.length;
    ctx.ok(
      page.map((d) => ({ ...wire(d), excerpt: excerpt(d.content) })),
      {
        cursor: hasMore ? String(start + limit) : null,
        hasMore,
        total: items.length,
        ...(cutoff ? { trashRetentionDays: TRASH_RETENTION_DAYS, trashRetentionCutoff: cutoff } : {}),
      },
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
    // New documents record from the start when the writer's account default says so.
    const d = create(user, {
      authorshipEnabled: findUserById(app, user)?.profile.authorshipProtectionEnabled === true,
      ...(typeof b.title === "string" ? { title: b.title } : {}),
      ...(typeof b.content === "string" ? { content: b.content } : {}),
      ...(typeof b.folderId === "string" ? { folderId: b.folderId } : {}),
    });
    if (typeof key === "string") state().creates.set(`${user}:${key}`, d.id);
    ctx.ok(wire(d), undefined, 201);
  });

  // The server converts Word files; the client only uploads them. The body is read as
  // bytes: a .docx is a zip archive and does not survive a text decoding.
  app.route("POST", "/v1/documents/import", async (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    if (ctx.rawBytes.length > MAX_IMPORT_BYTES) return ctx.fail(413, "FILE_TOO_LARGE", "The file is larger than 25 MB.");
    let file: File | null = null;
    try {
      const form = await new Response(new Uint8Array(ctx.rawBytes), { headers: { "content-type": String(ctx.req.headers["content-type"] ?? "") } }).formData();
      const entry = form.get("file");
      file = typeof entry === "object" && entry !== null ? (entry as File) : null;
    } catch {
      file = null;
    }
    if (!file) return ctx.fail(400, "VALIDATION_ERROR", "Send the Word file as the form field \"file\".");
    try {
      const { title, html } = await convertDocx(file.name, new Uint8Array(await file.arrayBuffer()));
      const d = create(user, { title, content: html });
      addVersion(d, "import", d.content);
      ctx.ok(wire(d), undefined, 201);
    } catch (error) {
      if (error instanceof ImportRefused) return ctx.fail(error.status, error.code, error.message);
      throw error;
    }
  });

  const ownIds = (ctx: Ctx, user: string, inTrash: boolean): StoredDocument[] | null => {
    const ids = body(ctx).ids;
    if (!Array.isArray(ids) || ids.length === 0 || !ids.every((id) => typeof id === "string")) {
      ctx.fail(400, "VALIDATION_ERROR", "ids must be a non-empty list of document ids");
      return null;
    }
    return [...new Set(ids as string[])]
      .map((id) => state().documents.get(id))
      .filter((d): d is StoredDocument => d !== undefined && d.ownerId === user && Boolean(d.deletedAt) === inTrash);
  };

  /** The folder a move names: null for the root; undefined (after an answer) when it is not the caller's. */
  const targetFolder = (ctx: Ctx, user: string): string | null | undefined => {
    const folderId = body(ctx).folderId;
    if (folderId === null || folderId === undefined || folderId === "") return null;
    if (typeof folderId === "string" && ownFolder(app, user, folderId)) return folderId;
    ctx.fail(404, "NOT_FOUND", "Folder not found");
    return undefined;
  };

  const moveTo = (d: StoredDocument, folderId: string | null) => {
    if (d.folderId === folderId) return;
    d.folderId = folderId;
    d.revision += 1;
    d.updatedAt = now();
  };

  app.route("PATCH", "/v1/documents/:id/move", (ctx) => {
    const user = signedIn(ctx);
    const d = user && own(ctx, user);
    if (!user || !d) return;
    const folderId = targetFolder(ctx, user);
    if (folderId === undefined) return;
    moveTo(d, folderId);
    ctx.ok(wire(d));
  });

  app.route("POST", "/v1/documents/bulk-move", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const docs = ownIds(ctx, user, false);
    if (!docs) return;
    const folderId = targetFolder(ctx, user);
    if (folderId === undefined) return;
    for (const d of docs) moveTo(d, folderId);
    ctx.ok({ processed: docs.length });
  });

  // A restored document whose folder was deleted meanwhile comes back at the root.
  app.route("POST", "/v1/documents/bulk-restore", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    trashCutoff();
    const docs = ownIds(ctx, user, true);
    if (!docs) return;
    for (const d of docs) {
      d.deletedAt = null;
      if (d.folderId && !ownFolder(app, user, d.folderId)) d.folderId = null;
      d.updatedAt = now();
    }
    ctx.ok({ processed: docs.length });
  });

  // Only documents already in the trash can be deleted for good.
  app.route("DELETE", "/v1/documents/bulk-permanent", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const docs = ownIds(ctx, user, true);
    if (!docs) return;
    for (const d of docs) removeForGood(d.id);
    ctx.ok({ processed: docs.length });
  });

  app.route("DELETE", "/v1/documents/trash/empty", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const trashed = [...state().documents.values()].filter((d) => d.ownerId === user && d.deletedAt);
    for (const d of trashed) removeForGood(d.id);
    ctx.ok({ deleted: trashed.length });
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
    const docs = ownIds(ctx, user, false);
    if (!docs) return;
    for (const d of docs) d.deletedAt = now();
    ctx.ok({ processed: docs.length });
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

  registerFolders(app, {
    documentCount: (owner, folderId) =>
      [...state().documents.values()].filter((d) => d.ownerId === owner && d.folderId === folderId && !d.deletedAt).length,
    releaseDocuments: (owner, folderIds, toTrash) => {
      for (const d of state().documents.values()) {
        if (d.ownerId !== owner || !d.folderId || !folderIds.has(d.folderId)) continue;
        if (toTrash && !d.deletedAt) d.deletedAt = now();
        d.folderId = null;
      }
    },
  });

  registerWritingMap(app);
  registerOrganize(app, {
    artifacts: (owner) =>
      [...state().documents.values()]
        .filter((d) => d.ownerId === owner && !d.deletedAt)
        .sort((a, b) => b.updatedAt.localeCompare(a.updatedAt))
        .map((d) => ({ artifactType: "document", artifactId: d.id, title: d.title, createdAt: d.createdAt })),
  });

  // A new account starts with one document to land in; the home opens it once.
  onUserCreated(app, (profile) => {
    const d = create(profile.id, { title: "Welcome to Kestro", content: WELCOME_DOCUMENT, isSample: true });
    profile.welcomeDocumentId = d.id;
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
  // Many documents at once, for long lists: "<prefix> 1" ... "<prefix> N", newest last.
  app.route("POST", "/__control/documents/seed-many", (ctx) => {
    const b = body(ctx);
    const user = typeof b.email === "string" ? (findUserByEmail(app, b.email)?.profile.id ?? null) : null;
    const count = typeof b.count === "number" && Number.isInteger(b.count) && b.count > 0 && b.count <= 10_000 ? b.count : 0;
    if (!user || !count) {
      ctx.send(400, { error: "the e-mail of a known user and a count of 1 to 10000 are required" });
      return;
    }
    const prefix = typeof b.prefix === "string" ? b.prefix : "Document";
    const folderId = typeof b.folderId === "string" ? b.folderId : null;
    for (let i = 1; i <= count; i++) create(user, { title: `${prefix} ${i}`, content: `<h1>${prefix} ${i}</h1><p>Words of ${prefix.toLowerCase()} ${i}.</p>`, folderId });
    ctx.send(200, { created: count });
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
