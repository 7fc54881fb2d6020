// The account's interface preferences (GET "/v1/ui/preferences"): provider badges per
// tool module and latency figures. The server sets them for staff and testers; a writer
// cannot change them, so only the test control writes them here. Everyone starts off.
import type { StandIn } from "../standin.ts";
import { authenticate, findUserByEmail } from "./identity.ts";

interface UiPreferences {
  showProviderBadges: { master: boolean; modules: Record<string, boolean> };
  latencyDebug: boolean;
}

const OFF = (): UiPreferences => ({ showProviderBadges: { master: false, modules: {} }, latencyDebug: false });

export function registerUiPreferences(app: StandIn): void {
  const state = () => app.store<Map<string, UiPreferences>>("uiPreferences", () => new Map(), { keep: true });

  app.route("GET", "/v1/ui/preferences", (ctx) => {
    const user = authenticate(ctx);
    if (user) ctx.ok(state().get(user.profile.id) ?? OFF());
  });

  // Tests: {email, preferences} replaces a writer's interface preferences.
  app.route("POST", "/__control/ui/preferences", (ctx) => {
    const body = (ctx.body ?? {}) as { email?: unknown; preferences?: Partial<UiPreferences> };
    const user = typeof body.email === "string" ? findUserByEmail(app, body.email) : null;
    if (!user || typeof body.preferences !== "object" || body.preferences === null) {
      return ctx.send(400, { error: "the e-mail of a known user and preferences are required" });
    }
    state().set(user.profile.id, { ...OFF(), ...body.preferences });
    ctx.send(200, { ok: true });
  });
}
