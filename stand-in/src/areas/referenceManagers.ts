// Zotero and Mendeley as the stand-in plays them. Zotero connects with an API key that
// is checked and then forgotten (only that a key was accepted is kept); Mendeley sends
// the writer to a consent page that returns to the app's settings with a one-time
// `mendeley_state`. Connected libraries list their items in pages of twenty.
import { randomBytes } from "node:crypto";
import type { StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";
import { MENDELEY_ITEMS, ZOTERO_ITEMS, type ZoteroItem } from "./citationFixtures.ts";
import { addRecord, citationsState, ownDocument, wireOne } from "./citations.ts";

interface Connection {
  provider: "zotero" | "mendeley";
  status: string;
  displayName: string | null;
  lastSyncedAt: string | null;
  itemCount: number;
  autoSync: boolean;
}

interface ManagersState {
  connections: Map<string, Connection[]>;
  /** Consent states handed out and not yet used: state → user id. */
  pending: Map<string, string>;
  /** States of consents started in the desktop app: they return through its link. */
  desktopStates: Set<string>;
  completions: Array<{ userId: string; state: string; ok: boolean }>;
  zoteroConnects: Array<{ userId: string; accepted: boolean }>;
}

function managersState(app: StandIn): ManagersState {
  return app.store<ManagersState>("referenceManagers", () => ({ connections: new Map(), pending: new Map(), desktopStates: new Set(), completions: [], zoteroConnects: [] }));
}

const ZOTERO_KEY = /^[A-Za-z0-9]{24}$/;
/** The desktop app's link back to its settings (its "kestro:" scheme, opened by the system). */
const DESKTOP_RETURN = "kestro://settings";

function connectionsOf(app: StandIn, userId: string): Connection[] {
  const all = managersState(app).connections;
  if (!all.has(userId)) all.set(userId, []);
  return all.get(userId)!;
}

function setConnection(app: StandIn, userId: string, connection: Connection): void {
  const list = connectionsOf(app, userId).filter((c) => c.provider !== connection.provider);
  list.push(connection);
  managersState(app).connections.set(userId, list);
}

function itemsFor(connections: readonly Connection[]): Array<ZoteroItem & { provider: string }> {
  const items: Array<ZoteroItem & { provider: string }> = [];
  for (const c of connections) {
    if (c.status !== "active") continue;
    if (c.provider === "zotero") items.push(...ZOTERO_ITEMS.map((i) => ({ ...i, provider: "zotero" })));
    if (c.provider === "mendeley") items.push(...MENDELEY_ITEMS.map((i) => ({ ...i, provider: "mendeley" })));
  }
  return items;
}

const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

export function registerReferenceManagers(app: StandIn): void {
  app.route("GET", "/v1/reference-managers/connections", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    ctx.ok({ available: ["zotero", "mendeley"], connections: connectionsOf(app, user.profile.id) });
  });

  app.route("POST", "/v1/reference-managers/zotero/connect", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const key = (ctx.body as { apiKey?: unknown })?.apiKey;
    const accepted = typeof key === "string" && ZOTERO_KEY.test(key.trim());
    managersState(app).zoteroConnects.push({ userId: user.profile.id, accepted });
    if (!accepted) return ctx.fail(400, "INVALID_API_KEY", "Zotero did not accept this key. Create a key with read access and paste it whole.");
    setConnection(app, user.profile.id, { provider: "zotero", status: "active", displayName: "zotero-writer", lastSyncedAt: new Date().toISOString(), itemCount: ZOTERO_ITEMS.length, autoSync: true });
    ctx.ok({ connected: true });
  });

  app.route("GET", "/v1/reference-managers/mendeley/connect", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    // The desktop app asks to come back through its own link; nothing else is a place
    // the consent page may send the writer to.
    const returnTo = ctx.url.searchParams.get("redirect_uri");
    if (returnTo !== null && returnTo !== DESKTOP_RETURN) return ctx.fail(400, "INVALID_REDIRECT", "Mendeley can only return to Kestro.");
    const state = randomBytes(16).toString("hex");
    managersState(app).pending.set(state, user.profile.id);
    if (returnTo) managersState(app).desktopStates.add(state);
    const origin = `http://${ctx.req.headers.host ?? `${app.host}:${app.port}`}`;
    ctx.ok({ authUrl: `${origin}/__mendeley/consent?state=${state}` });
  });

  // The provider's consent page: allowing returns to the app's settings with the state
  // (the web app's page, or the desktop app through its link).
  app.route("GET", "/__mendeley/consent", (ctx) => {
    const state = ctx.url.searchParams.get("state") ?? "";
    const settings = managersState(app).desktopStates.has(state) ? DESKTOP_RETURN : `http://${ctx.req.headers.host}/settings`;
    const back = `${settings}?tab=integrations&mendeley_state=${encodeURIComponent(state)}`;
    const refused = `${settings}?tab=integrations&integrations=mendeley_failed`;
    ctx.res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    ctx.res.end(
      `<!doctype html><title>Mendeley</title><h1>Allow Kestro to read your Mendeley library?</h1>` +
        `<p><a id="allow" href="${escapeHtml(back)}">Allow</a> <a id="deny" href="${escapeHtml(refused)}">Deny</a></p>`,
    );
  });

  app.route("POST", "/v1/reference-managers/mendeley/complete", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const state = (ctx.body as { state?: unknown })?.state;
    const s = managersState(app);
    const owner = typeof state === "string" ? s.pending.get(state) : undefined;
    const ok = owner === user.profile.id;
    s.completions.push({ userId: user.profile.id, state: String(state), ok });
    if (!ok) return ctx.fail(400, "INVALID_STATE", "This Mendeley sign-in has expired or was already used. Connect again.");
    s.pending.delete(state as string);
    s.desktopStates.delete(state as string);
    setConnection(app, user.profile.id, { provider: "mendeley", status: "active", displayName: "Mendeley writer", lastSyncedAt: new Date().toISOString(), itemCount: MENDELEY_ITEMS.length, autoSync: false });
    ctx.ok({ connected: true });
  });

  app.route("POST", "/v1/reference-managers/:provider/sync", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const c = connectionsOf(app, user.profile.id).find((x) => x.provider === ctx.params.provider);
    if (!c) return ctx.fail(404, "NOT_CONNECTED", "This reference manager is not connected.");
    c.lastSyncedAt = new Date().toISOString();
    ctx.ok(c);
  });

  app.route("PATCH", "/v1/reference-managers/:provider", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const c = connectionsOf(app, user.profile.id).find((x) => x.provider === ctx.params.provider);
    if (!c) return ctx.fail(404, "NOT_CONNECTED", "This reference manager is not connected.");
    const autoSync = (ctx.body as { autoSync?: unknown })?.autoSync;
    if (typeof autoSync !== "boolean") return ctx.fail(400, "VALIDATION_ERROR", "autoSync must be true or false");
    c.autoSync = autoSync;
    ctx.ok(c);
  });

  app.route("DELETE", "/v1/reference-managers/:provider", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const list = connectionsOf(app, user.profile.id);
    managersState(app).connections.set(
      user.profile.id,
      list.filter((c) => c.provider !== ctx.params.provider),
    );
    ctx.ok({ disconnected: true });
  });

  app.route("GET", "/v1/reference-managers/items", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const q = (ctx.url.searchParams.get("q") ?? "").trim().toLowerCase();
    const page = Math.max(1, Number(ctx.url.searchParams.get("page")) || 1);
    const size = Math.min(50, Math.max(1, Number(ctx.url.searchParams.get("pageSize")) || 20));
    const all = itemsFor(connectionsOf(app, user.profile.id)).filter((i) => !q || i.title.toLowerCase().includes(q) || i.authors.some((a) => a.last.toLowerCase().includes(q)));
    const slice = all.slice((page - 1) * size, page * size);
    ctx.ok({ items: slice.map((i) => ({ id: i.id, provider: i.provider, title: i.title, authors: i.authors.map((a) => ({ last: a.last })), year: i.year })), page, hasMore: page * size < all.length });
  });

  app.route("POST", "/v1/reference-managers/items/:id/cite", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const item = itemsFor(connectionsOf(app, user.profile.id)).find((i) => i.id === ctx.params.id);
    if (!item) return ctx.fail(404, "NOT_FOUND", "Item not found in your connected libraries");
    const documentId = ownDocument(ctx, user, (ctx.body as { documentId?: unknown })?.documentId);
    if (!documentId) return;
    const existing = [...citationsState(app).records.values()].find((r) => r.documentId === documentId && r.importedFrom === item.provider && r.title === item.title);
    const record = existing ?? addRecord(app, user.profile.id, documentId, { title: item.title, authors: item.authors, year: item.year, journal: item.journal, sourceType: "article", importedFrom: item.provider });
    ctx.ok({ citation: wireOne(app, user, record) });
  });

  app.route("GET", "/__control/reference-managers", (ctx) => {
    const s = managersState(app);
    ctx.send(200, { completions: s.completions, zoteroConnects: s.zoteroConnects, connections: Object.fromEntries(s.connections) });
  });
}
