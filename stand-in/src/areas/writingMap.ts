// The writing map of recurring grammar notes. The stand-in has no grammar history of
// its own: a test control sets each writer's map, and a writer without one has none.
import type { StandIn } from "../standin.ts";
import { authenticate, findUserByEmail } from "./identity.ts";

const EMPTY = { scans: 0, buckets: [], last: null, previous: null };

export function registerWritingMap(app: StandIn): void {
  const maps = () => app.store<{ byUser: Map<string, unknown> }>("writingMap", () => ({ byUser: new Map() }));
  app.route("GET", "/v1/grammar/writing-map", (ctx) => {
    const user = authenticate(ctx)?.profile.id;
    if (user) ctx.ok(maps().byUser.get(user) ?? EMPTY);
  });
  app.route("POST", "/__control/grammar/writing-map", (ctx) => {
    const b = (ctx.body ?? {}) as { email?: unknown; map?: unknown };
    const user = typeof b.email === "string" ? findUserByEmail(app, b.email)?.profile.id : undefined;
    if (!user || typeof b.map !== "object" || b.map === null) return ctx.send(400, { error: "the e-mail of a known user and a map are required" });
    maps().byUser.set(user, b.map);
    ctx.send(200, { ok: true });
  });
}
