// The assistant's long-term memory of each writer, the AI tiers record and the interface
// preferences. Memory is part of the paid plans; opting out erases what was stored.
import { randomUUID } from "node:crypto";
import type { StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";

const KINDS = new Set(["style", "language", "topic", "preference", "fact"]);
const MAX_CONTENT = 500;

interface MemoryItem {
  id: string;
  ownerId: string;
  kind: string;
  content: string;
  pinned: boolean;
  updatedAt: string;
}

interface MemoryState {
  items: MemoryItem[];
  optedOut: Set<string>;
  preferences: Map<string, unknown>;
}

const state = (app: StandIn) => app.store<MemoryState>("assistantMemory", () => ({ items: [], optedOut: new Set(), preferences: new Map() }));
const wire = ({ ownerId: _owner, ...rest }: MemoryItem) => rest;
const enabledFor = (plan: unknown) => plan === "spark" || plan === "pro" || plan === "max";

const DEFAULT_PREFERENCES = { showProviderBadges: { master: false, modules: {} as Record<string, boolean> } };

const TIERS = {
  perModule: {
    cowriter: {
      fluent: { vendor: "Lumen", model: "lumen-swift" },
      smart: { vendor: "Lumen", model: "lumen-pro" },
      native: { vendor: "Orrery", model: "orrery-large" },
    },
    paraphrase: { fluent: { vendor: "Lumen", model: "lumen-swift" }, smart: { vendor: "Lumen", model: "lumen-pro" }, native: { vendor: "Orrery" } },
  },
};

const PLAN_DEFAULT: Record<string, string> = { free: "fluent", spark: "smart", pro: "native", max: "native" };

export function registerAssistantMemory(app: StandIn): void {
  app.route("GET", "/v1/ai/tiers", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    ctx.ok({ default: PLAN_DEFAULT[String(user.profile.plan)] ?? "fluent", ...TIERS });
  });

  app.route("GET", "/v1/ui/preferences", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    ctx.ok(state(app).preferences.get(user.profile.id) ?? DEFAULT_PREFERENCES);
  });

  app.route("PUT", "/v1/ui/preferences", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = (ctx.body ?? {}) as { showProviderBadges?: { master?: unknown; modules?: unknown } };
    const badges = body.showProviderBadges ?? {};
    const modules = badges.modules && typeof badges.modules === "object" ? (badges.modules as Record<string, unknown>) : {};
    const prefs = {
      showProviderBadges: {
        master: badges.master === true,
        modules: Object.fromEntries(Object.entries(modules).filter(([, v]) => typeof v === "boolean")),
      },
    };
    state(app).preferences.set(user.profile.id, prefs);
    ctx.ok(prefs);
  });

  const own = (userId: string) => state(app).items.filter((m) => m.ownerId === userId);

  /** Signed in, on a plan with memory and not opted out; otherwise answered with an error. */
  const writer = (ctx: Parameters<Parameters<StandIn["route"]>[2]>[0]) => {
    const user = authenticate(ctx);
    if (!user) return null;
    if (!enabledFor(user.profile.plan)) {
      ctx.fail(403, "FEATURE_NOT_AVAILABLE", "Memory is not part of the current plan");
      return null;
    }
    if (state(app).optedOut.has(user.profile.id)) {
      ctx.fail(409, "MEMORY_OPTED_OUT", "Memory is switched off");
      return null;
    }
    return user;
  };

  app.route("GET", "/v1/cowriter/memory/status", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const enabled = enabledFor(user.profile.plan);
    const optedOut = state(app).optedOut.has(user.profile.id);
    ctx.ok({ enabled, optedOut, mode: !enabled ? "off" : optedOut ? "opted out" : "automatic", count: own(user.profile.id).length });
  });

  app.route("GET", "/v1/cowriter/memory", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const items = own(user.profile.id).sort((a, b) => Number(b.pinned) - Number(a.pinned) || b.updatedAt.localeCompare(a.updatedAt));
    ctx.ok(items.map(wire));
  });

  app.route("POST", "/v1/cowriter/memory", (ctx) => {
    const user = writer(ctx);
    if (!user) return;
    const body = (ctx.body ?? {}) as { kind?: unknown; content?: unknown };
    const content = typeof body.content === "string" ? body.content.trim() : "";
    if (content.length < 2 || content.length > MAX_CONTENT) return ctx.fail(400, "VALIDATION_ERROR", `A memory holds 2 to ${MAX_CONTENT} characters`);
    const kind = typeof body.kind === "string" && KINDS.has(body.kind) ? body.kind : "fact";
    const item: MemoryItem = { id: "mem_" + randomUUID().replace(/-/g, "").slice(0, 12), ownerId: user.profile.id, kind, content, pinned: false, updatedAt: new Date().toISOString() };
    state(app).items.push(item);
    ctx.ok(wire(item), undefined, 201);
  });

  app.route("PATCH", "/v1/cowriter/memory/opt-out", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = (ctx.body ?? {}) as { optedOut?: unknown };
    if (typeof body.optedOut !== "boolean") return ctx.fail(400, "VALIDATION_ERROR", "optedOut must be true or false");
    const s = state(app);
    if (body.optedOut) {
      s.optedOut.add(user.profile.id);
      // Opting out erases: nothing stays behind to be used later.
      s.items = s.items.filter((m) => m.ownerId !== user.profile.id);
    } else s.optedOut.delete(user.profile.id);
    ctx.ok({ optedOut: body.optedOut });
  });

  app.route("PATCH", "/v1/cowriter/memory/:id", (ctx) => {
    const user = writer(ctx);
    if (!user) return;
    const item = own(user.profile.id).find((m) => m.id === ctx.params.id);
    if (!item) return ctx.fail(404, "MEMORY_NOT_FOUND", "Memory not found");
    const body = (ctx.body ?? {}) as { kind?: unknown; content?: unknown; pinned?: unknown };
    if (body.content !== undefined) {
      const content = typeof body.content === "string" ? body.content.trim() : "";
      if (content.length < 2 || content.length > MAX_CONTENT) return ctx.fail(400, "VALIDATION_ERROR", `A memory holds 2 to ${MAX_CONTENT} characters`);
      item.content = content;
    }
    if (body.kind !== undefined) {
      if (typeof body.kind !== "string" || !KINDS.has(body.kind)) return ctx.fail(400, "VALIDATION_ERROR", "Unknown kind of memory");
      item.kind = body.kind;
    }
    if (typeof body.pinned === "boolean") item.pinned = body.pinned;
    item.updatedAt = new Date().toISOString();
    ctx.ok(wire(item));
  });

  app.route("DELETE", "/v1/cowriter/memory/all", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const s = state(app);
    const before = s.items.length;
    s.items = s.items.filter((m) => m.ownerId !== user.profile.id);
    ctx.ok({ deleted: before - s.items.length });
  });

  app.route("DELETE", "/v1/cowriter/memory/:id", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const s = state(app);
    const item = own(user.profile.id).find((m) => m.id === ctx.params.id);
    if (!item) return ctx.fail(404, "MEMORY_NOT_FOUND", "Memory not found");
    s.items = s.items.filter((m) => m !== item);
    ctx.ok({ id: item.id, deleted: true });
  });


}
