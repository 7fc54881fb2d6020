// Projects, tags and the inbox over one store. Artifacts are referenced by type and id;
// the stand-in knows the titles of documents only (other kinds show their id). Every
// writer has the five system tags; suggestions pick a project or tag that shares a
// word with the artifact's title.
import { randomUUID } from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";

const ARTIFACT_TYPES = ["document", "research_source", "cowriter_session", "research_run", "note", "certificate"];
const SYSTEM_TAGS = ["draft", "to-review", "source", "submitted", "important"];
const MAX_PROJECT_NAME = 120;
const MAX_TAG_NAME = 60;

interface Project {
  id: string;
  ownerId: string;
  name: string;
  emoji: string | null;
  description: string | null;
  isFavorite: boolean;
  createdAt: string;
}
interface Membership {
  id: string;
  projectId: string;
  artifactType: string;
  artifactId: string;
}
interface Tag {
  id: string;
  ownerId: string;
  name: string;
  normalizedName: string;
  isSystem: boolean;
}
interface Assignment {
  id: string;
  tagId: string;
  artifactType: string;
  artifactId: string;
}
interface OrganizeState {
  projects: Map<string, Project>;
  memberships: Membership[];
  tags: Map<string, Tag>;
  assignments: Assignment[];
}

export interface Artifact {
  artifactType: string;
  artifactId: string;
  title: string;
  createdAt: string | null;
}

export interface OrganizeHooks {
  /** The writer's artifacts that exist (documents outside the trash). */
  artifacts(ownerId: string): Artifact[];
}

export function normalizeTagName(name: string): string {
  return name.trim().toLowerCase().replace(/[\s_-]+/g, "-").replace(/^-+|-+$/g, "");
}

const words = (text: string) => new Set(text.toLowerCase().split(/[^\p{L}\p{N}]+/u).filter((w) => w.length >= 4));

export function registerOrganize(app: StandIn, hooks: OrganizeHooks): void {
  const state = () =>
    app.store<OrganizeState>("organize", () => ({ projects: new Map(), memberships: [], tags: new Map(), assignments: [] }), { keep: true });
  const user = (ctx: Ctx) => authenticate(ctx)?.profile.id ?? null;
  const body = (ctx: Ctx): Record<string, unknown> =>
    typeof ctx.body === "object" && ctx.body !== null ? (ctx.body as Record<string, unknown>) : {};

  const artifactOf = (owner: string, type: string, id: string): Artifact =>
    hooks.artifacts(owner).find((a) => a.artifactType === type && a.artifactId === id) ?? { artifactType: type, artifactId: id, title: id, createdAt: null };
  const readRef = (ctx: Ctx, source: Record<string, unknown>): { artifactType: string; artifactId: string } | null => {
    const { artifactType, artifactId } = source;
    if (typeof artifactType !== "string" || !ARTIFACT_TYPES.includes(artifactType) || typeof artifactId !== "string" || !artifactId) {
      ctx.fail(400, "VALIDATION_ERROR", "artifactType and artifactId are required");
      return null;
    }
    return { artifactType, artifactId };
  };
  const readItems = (ctx: Ctx): Array<{ artifactType: string; artifactId: string }> | null => {
    const items = body(ctx).items;
    if (!Array.isArray(items)) {
      ctx.fail(400, "VALIDATION_ERROR", "items must be a list of artifact references");
      return null;
    }
    return items.filter(
      (i): i is { artifactType: string; artifactId: string } =>
        typeof i === "object" && i !== null && typeof (i as Record<string, unknown>).artifactType === "string" && typeof (i as Record<string, unknown>).artifactId === "string",
    );
  };

  // ---- projects ----
  const ownProjects = (owner: string) => [...state().projects.values()].filter((p) => p.ownerId === owner);
  const ownProject = (ctx: Ctx, owner: string): Project | null => {
    const p = state().projects.get(ctx.params.id ?? "");
    if (!p || p.ownerId !== owner) {
      ctx.fail(404, "NOT_FOUND", "Project not found");
      return null;
    }
    return p;
  };
  const membersOf = (projectId: string) => state().memberships.filter((m) => m.projectId === projectId);
  const projectWire = (p: Project) => {
    const members = membersOf(p.id);
    const count = (type: string) => members.filter((m) => m.artifactType === type).length;
    return {
      id: p.id,
      name: p.name,
      emoji: p.emoji,
      description: p.description,
      isFavorite: p.isFavorite,
      memberCount: members.length,
      counts: { document: count("document"), research_source: count("research_source"), cowriter_session: count("cowriter_session") },
    };
  };
  const membershipsOf = (owner: string, type: string, id: string) =>
    state()
      .memberships.filter((m) => m.artifactType === type && m.artifactId === id)
      .map((m) => ({ m, p: state().projects.get(m.projectId) }))
      .filter((x): x is { m: Membership; p: Project } => x.p !== undefined && x.p.ownerId === owner)
      .map(({ m, p }) => ({ projectId: p.id, projectName: p.name, membershipId: m.id }));

  app.route("GET", "/v1/projects", (ctx) => {
    const u = user(ctx);
    if (u) ctx.ok(ownProjects(u).sort((a, b) => a.createdAt.localeCompare(b.createdAt)).map(projectWire));
  });

  app.route("POST", "/v1/projects", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const name = typeof body(ctx).name === "string" ? (body(ctx).name as string).trim() : "";
    if (!name) return ctx.fail(400, "VALIDATION_ERROR", "A project needs a name");
    const p: Project = { id: randomUUID(), ownerId: u, name: [...name].slice(0, MAX_PROJECT_NAME).join(""), emoji: null, description: null, isFavorite: false, createdAt: new Date().toISOString() };
    state().projects.set(p.id, p);
    ctx.ok(projectWire(p), undefined, 201);
  });

  app.route("GET", "/v1/projects/inbox", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const filed = new Set(
      state()
        .memberships.filter((m) => state().projects.get(m.projectId)?.ownerId === u)
        .map((m) => `${m.artifactType}:${m.artifactId}`),
    );
    ctx.ok(hooks.artifacts(u).filter((a) => !filed.has(`${a.artifactType}:${a.artifactId}`)));
  });

  app.route("GET", "/v1/projects/memberships", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const ref = readRef(ctx, Object.fromEntries(ctx.url.searchParams));
    if (ref) ctx.ok(membershipsOf(u, ref.artifactType, ref.artifactId));
  });

  app.route("POST", "/v1/projects/for-artifacts", (ctx) => {
    const u = user(ctx);
    const items = u && readItems(ctx);
    if (u && items) ctx.ok(items.map((i) => ({ artifactId: i.artifactId, projects: membershipsOf(u, i.artifactType, i.artifactId) })));
  });

  app.route("POST", "/v1/projects/suggest", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const ref = readRef(ctx, body(ctx));
    if (!ref) return;
    const title = artifactOf(u, ref.artifactType, ref.artifactId).title;
    const titleWords = words(title);
    const match = ownProjects(u).find((p) => [...words(p.name)].some((w) => titleWords.has(w)));
    if (match) return ctx.ok({ kind: "match", match: { projectId: match.id, projectName: match.name }, reason: `"${match.name}" shares a word with the title.` });
    const first = [...titleWords][0];
    if (first) return ctx.ok({ kind: "proposeNew", proposeNew: { name: first[0]!.toUpperCase() + first.slice(1) }, reason: "No project matches this title yet." });
    ctx.ok({ kind: "none", reason: "" });
  });

  app.route("GET", "/v1/projects/:id", (ctx) => {
    const u = user(ctx);
    const p = u && ownProject(ctx, u);
    if (!u || !p) return;
    const members = membersOf(p.id).map((m) => ({
      id: m.id,
      artifactType: m.artifactType,
      artifactId: m.artifactId,
      title: artifactOf(u, m.artifactType, m.artifactId).title,
      readOnly: false,
    }));
    ctx.ok({ ...projectWire(p), members });
  });

  app.route("PATCH", "/v1/projects/:id", (ctx) => {
    const u = user(ctx);
    const p = u && ownProject(ctx, u);
    if (!p) return;
    const b = body(ctx);
    if (typeof b.isFavorite === "boolean") p.isFavorite = b.isFavorite;
    if (typeof b.name === "string" && b.name.trim()) p.name = [...b.name.trim()].slice(0, MAX_PROJECT_NAME).join("");
    if (typeof b.emoji === "string" || b.emoji === null) p.emoji = b.emoji as string | null;
    if (typeof b.description === "string" || b.description === null) p.description = b.description as string | null;
    ctx.ok(projectWire(p));
  });

  app.route("DELETE", "/v1/projects/:id", (ctx) => {
    const u = user(ctx);
    const p = u && ownProject(ctx, u);
    if (!p) return;
    state().projects.delete(p.id);
    state().memberships = state().memberships.filter((m) => m.projectId !== p.id);
    ctx.ok({ id: p.id });
  });

  app.route("POST", "/v1/projects/:id/members", (ctx) => {
    const u = user(ctx);
    const p = u && ownProject(ctx, u);
    const ref = p && readRef(ctx, body(ctx));
    if (!p || !ref) return;
    const existing = membersOf(p.id).find((m) => m.artifactType === ref.artifactType && m.artifactId === ref.artifactId);
    const m = existing ?? { id: randomUUID(), projectId: p.id, ...ref };
    if (!existing) state().memberships.push(m);
    ctx.ok({ id: m.id, projectId: p.id, ...ref }, undefined, existing ? 200 : 201);
  });

  app.route("DELETE", "/v1/projects/:id/members/:membershipId", (ctx) => {
    const u = user(ctx);
    const p = u && ownProject(ctx, u);
    if (!p) return;
    const before = state().memberships.length;
    state().memberships = state().memberships.filter((m) => !(m.projectId === p.id && m.id === ctx.params.membershipId));
    if (state().memberships.length === before) return ctx.fail(404, "NOT_FOUND", "Membership not found");
    ctx.ok({ id: ctx.params.membershipId });
  });

  // ---- tags ----
  const ownTags = (owner: string): Tag[] => {
    const mine = [...state().tags.values()].filter((t) => t.ownerId === owner);
    if (!mine.some((t) => t.isSystem)) {
      for (const name of SYSTEM_TAGS) {
        const tag: Tag = { id: randomUUID(), ownerId: owner, name, normalizedName: name, isSystem: true };
        state().tags.set(tag.id, tag);
        mine.push(tag);
      }
    }
    return mine;
  };
  const tagWire = (tag: Tag) => ({
    id: tag.id,
    name: tag.name,
    normalizedName: tag.normalizedName,
    isSystem: tag.isSystem,
    usageCount: state().assignments.filter((a) => a.tagId === tag.id).length,
  });
  const tagByName = (owner: string, name: string): Tag | null => {
    const normal = normalizeTagName(name);
    if (!normal) return null;
    const existing = ownTags(owner).find((t) => t.normalizedName === normal);
    if (existing) return existing;
    const tag: Tag = { id: randomUUID(), ownerId: owner, name: [...name.trim()].slice(0, MAX_TAG_NAME).join(""), normalizedName: normal, isSystem: false };
    state().tags.set(tag.id, tag);
    return tag;
  };
  const assignmentsOf = (owner: string, type: string, id: string) =>
    state()
      .assignments.filter((a) => a.artifactType === type && a.artifactId === id)
      .map((a) => ({ a, tag: state().tags.get(a.tagId) }))
      .filter((x): x is { a: Assignment; tag: Tag } => x.tag !== undefined && x.tag.ownerId === owner)
      .map(({ a, tag }) => ({ assignmentId: a.id, tag: tagWire(tag) }));

  app.route("GET", "/v1/tags", (ctx) => {
    const u = user(ctx);
    if (u) ctx.ok(ownTags(u).map(tagWire));
  });

  app.route("POST", "/v1/tags", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const name = typeof body(ctx).name === "string" ? (body(ctx).name as string) : "";
    const tag = tagByName(u, name);
    if (!tag) return ctx.fail(400, "VALIDATION_ERROR", "A tag needs a name");
    ctx.ok(tagWire(tag), undefined, 201);
  });

  app.route("GET", "/v1/tags/for", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const ref = readRef(ctx, Object.fromEntries(ctx.url.searchParams));
    if (ref) ctx.ok(assignmentsOf(u, ref.artifactType, ref.artifactId));
  });

  app.route("POST", "/v1/tags/for-artifacts", (ctx) => {
    const u = user(ctx);
    const items = u && readItems(ctx);
    if (u && items) ctx.ok(items.map((i) => ({ artifactId: i.artifactId, tags: assignmentsOf(u, i.artifactType, i.artifactId) })));
  });

  app.route("POST", "/v1/tags/assign", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const b = body(ctx);
    const ref = readRef(ctx, b);
    if (!ref) return;
    const tag =
      typeof b.tagId === "string" ? (ownTags(u).find((t) => t.id === b.tagId) ?? null) : typeof b.name === "string" ? tagByName(u, b.name) : null;
    if (!tag) return ctx.fail(404, "NOT_FOUND", "Tag not found");
    const existing = state().assignments.find((a) => a.tagId === tag.id && a.artifactType === ref.artifactType && a.artifactId === ref.artifactId);
    const a = existing ?? { id: randomUUID(), tagId: tag.id, ...ref };
    if (!existing) state().assignments.push(a);
    ctx.ok({ assignmentId: a.id, tag: tagWire(tag) }, undefined, existing ? 200 : 201);
  });

  app.route("DELETE", "/v1/tags/assign/:assignmentId", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const a = state().assignments.find((x) => x.id === ctx.params.assignmentId);
    if (!a || state().tags.get(a.tagId)?.ownerId !== u) return ctx.fail(404, "NOT_FOUND", "Assignment not found");
    state().assignments = state().assignments.filter((x) => x !== a);
    ctx.ok({ id: a.id });
  });

  app.route("POST", "/v1/tags/suggest", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const ref = readRef(ctx, body(ctx));
    if (!ref) return;
    const titleWords = words(artifactOf(u, ref.artifactType, ref.artifactId).title);
    const suggestions = ownTags(u)
      .filter((t) => [...words(t.name.replace(/-/g, " "))].some((w) => titleWords.has(w)))
      .map((t) => ({ tagId: t.id, reason: `"${t.name}" shares a word with the title.` }));
    const unused = [...titleWords].find((w) => !ownTags(u).some((t) => t.normalizedName === w));
    if (unused) suggestions.push({ proposeName: unused, reason: "A word of the title." } as never);
    ctx.ok({ suggestions });
  });

  app.route("GET", "/v1/tags/:id/artifacts", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const tag = ownTags(u).find((t) => t.id === ctx.params.id);
    if (!tag) return ctx.fail(404, "NOT_FOUND", "Tag not found");
    ctx.ok(
      state()
        .assignments.filter((a) => a.tagId === tag.id)
        .map((a) => ({ assignmentId: a.id, artifactType: a.artifactType, artifactId: a.artifactId, title: artifactOf(u, a.artifactType, a.artifactId).title })),
    );
  });

  app.route("DELETE", "/v1/tags/:id", (ctx) => {
    const u = user(ctx);
    if (!u) return;
    const tag = ownTags(u).find((t) => t.id === ctx.params.id);
    if (!tag) return ctx.fail(404, "NOT_FOUND", "Tag not found");
    if (tag.isSystem) return ctx.fail(400, "SYSTEM_TAG", "System tags cannot be deleted");
    state().tags.delete(tag.id);
    state().assignments = state().assignments.filter((a) => a.tagId !== tag.id);
    ctx.ok({ id: tag.id });
  });
}
