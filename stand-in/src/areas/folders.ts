// The writer's folder tree. Depth is limited by plan the same way the client checks
// it before sending, so a client that skips the check still cannot nest deeper.
import { randomUUID } from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";

export interface StoredFolder {
  id: string;
  ownerId: string;
  name: string;
  parentId: string | null;
  createdAt: string;
}

interface FoldersState {
  folders: Map<string, StoredFolder>;
}

/** Deepest allowed depth index per plan; root-level folders have depth 0. */
const DEPTH_LIMIT: Record<string, number> = { free: 2, spark: 3, pro: 5, max: 8 };
const MAX_NAME = 100;

export function depthLimitOf(plan: string | undefined): number {
  return DEPTH_LIMIT[plan ?? "free"] ?? DEPTH_LIMIT.free!;
}

export function foldersState(app: StandIn): FoldersState {
  return app.store<FoldersState>("folders", () => ({ folders: new Map() }), { keep: true });
}

export function ownFolder(app: StandIn, ownerId: string, id: string): StoredFolder | null {
  const f = foldersState(app).folders.get(id);
  return f && f.ownerId === ownerId ? f : null;
}

/** The folder and every folder below it. */
export function subtreeIds(app: StandIn, id: string): Set<string> {
  const ids = new Set([id]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const f of foldersState(app).folders.values()) {
      if (f.parentId && ids.has(f.parentId) && !ids.has(f.id)) {
        ids.add(f.id);
        grew = true;
      }
    }
  }
  return ids;
}

function depthOf(app: StandIn, id: string | null): number {
  let depth = -1;
  let at = id;
  const seen = new Set<string>();
  while (at && !seen.has(at)) {
    seen.add(at);
    depth += 1;
    at = foldersState(app).folders.get(at)?.parentId ?? null;
  }
  return depth;
}

function heightOf(app: StandIn, id: string): number {
  const children = [...foldersState(app).folders.values()].filter((f) => f.parentId === id);
  return children.length === 0 ? 0 : 1 + Math.max(...children.map((c) => heightOf(app, c.id)));
}

export interface FolderHooks {
  /** Documents of one folder that are not in the trash. */
  documentCount(ownerId: string, folderId: string): number;
  /** Deleting folders: their documents go to the trash, or to the root. */
  releaseDocuments(ownerId: string, folderIds: Set<string>, toTrash: boolean): void;
}

export function registerFolders(app: StandIn, hooks: FolderHooks): void {
  const folders = () => foldersState(app).folders;
  const user = (ctx: Ctx) => authenticate(ctx)?.profile ?? null;
  const body = (ctx: Ctx): Record<string, unknown> =>
    typeof ctx.body === "object" && ctx.body !== null ? (ctx.body as Record<string, unknown>) : {};

  const node = (f: StoredFolder, all: StoredFolder[]): unknown => ({
    id: f.id,
    name: f.name,
    parentId: f.parentId,
    documentCount: hooks.documentCount(f.ownerId, f.id),
    children: all
      .filter((c) => c.parentId === f.id)
      .sort((a, b) => a.name.localeCompare(b.name))
      .map((c) => node(c, all)),
  });

  const readName = (ctx: Ctx, value: unknown): string | null => {
    const name = typeof value === "string" ? value.trim() : "";
    if (!name) {
      ctx.fail(400, "VALIDATION_ERROR", "A folder needs a name");
      return null;
    }
    return [...name].slice(0, MAX_NAME).join("");
  };

  const depthRefused = (ctx: Ctx, plan: string) => {
    const levels = depthLimitOf(plan) + 1;
    ctx.fail(400, "FOLDER_DEPTH_LIMIT", `Maximum folder depth reached (${levels} levels for your plan).`, { levels });
  };

  app.route("GET", "/v1/folders", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const all = [...folders().values()].filter((f) => f.ownerId === u.id);
    ctx.ok(all.filter((f) => f.parentId === null).sort((a, b) => a.name.localeCompare(b.name)).map((f) => node(f, all)));
  });

  app.route("POST", "/v1/folders", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const b = body(ctx);
    const name = readName(ctx, b.name);
    if (name === null) return;
    const parentId = typeof b.parentId === "string" && b.parentId ? b.parentId : null;
    if (parentId && !ownFolder(app, u.id, parentId)) return ctx.fail(404, "NOT_FOUND", "Folder not found");
    if (depthOf(app, parentId) + 1 > depthLimitOf(u.plan)) return depthRefused(ctx, u.plan);
    const f: StoredFolder = { id: randomUUID(), ownerId: u.id, name, parentId, createdAt: new Date().toISOString() };
    folders().set(f.id, f);
    ctx.ok(node(f, [f]), undefined, 201);
  });

  app.route("PATCH", "/v1/folders/:id", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const f = ownFolder(app, u.id, ctx.params.id ?? "");
    if (!f) return ctx.fail(404, "NOT_FOUND", "Folder not found");
    const b = body(ctx);
    if (b.name !== undefined) {
      const name = readName(ctx, b.name);
      if (name === null) return;
      f.name = name;
    }
    if (b.parentId !== undefined) {
      const target = typeof b.parentId === "string" && b.parentId ? b.parentId : null;
      if (target && !ownFolder(app, u.id, target)) return ctx.fail(404, "NOT_FOUND", "Folder not found");
      if (target && subtreeIds(app, f.id).has(target)) return ctx.fail(400, "INVALID_TARGET", "Invalid target folder");
      if (depthOf(app, target) + 1 + heightOf(app, f.id) > depthLimitOf(u.plan)) return depthRefused(ctx, u.plan);
      f.parentId = target;
    }
    const all = [...folders().values()].filter((x) => x.ownerId === u.id);
    ctx.ok(node(f, all));
  });

  app.route("DELETE", "/v1/folders/:id", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const f = ownFolder(app, u.id, ctx.params.id ?? "");
    if (!f) return ctx.fail(404, "NOT_FOUND", "Folder not found");
    const ids = subtreeIds(app, f.id);
    hooks.releaseDocuments(u.id, ids, ctx.url.searchParams.get("deleteDocuments") === "true");
    for (const id of ids) folders().delete(id);
    ctx.ok({ id: f.id, deleted: ids.size });
  });
}
