// The overlay app's endpoints beyond the shared session (sign-in codes, "/v1/auth/me"
// and the exchange live in the identity area, the quota in the billing area): its
// refresh, the billing portal link it shows (its checkout is the checkout area's), and
// the writing services it calls (the grammar check is the grammar area's, translation
// the translate area's, paraphrase the paraphrase area's, saving a word the
// vocabulary area's). The overlay
// reads the success envelope `{data}` and an error body with top-level `code` and
// `message`; errors here also carry the nested `{error: {code, message}}` form the web
// front end reads.
import type { Ctx, StandIn } from "../standin.ts";
import { ANON_KEY, authenticate, type IdentityUser } from "./identity.ts";

function failOverlay(ctx: Ctx, status: number, code: string, message: string): void {
  ctx.send(status, { code, message, error: { code, message } });
}

function record(body: unknown): Record<string, unknown> | null {
  return body && typeof body === "object" && !Array.isArray(body) ? (body as Record<string, unknown>) : null;
}

function text(body: Record<string, unknown>, key: string): string | undefined {
  const v = body[key];
  return typeof v === "string" ? v : undefined;
}

export function registerOverlay(app: StandIn): void {
  const authed = (ctx: Ctx): IdentityUser["profile"] | null => authenticate(ctx)?.profile ?? null;

  // The overlay's refresh token belongs to an identity session: rotate it through the
  // identity service, which keeps the one set of rotation rules for every client.
  app.route("POST", "/v1/auth/overlay/refresh", async (ctx) => {
    const refreshToken = text(record(ctx.body) ?? {}, "refreshToken");
    if (!refreshToken) return failOverlay(ctx, 400, "VALIDATION_ERROR", "refreshToken is required.");
    const res = await fetch(`${app.origin}/auth/v1/token?grant_type=refresh_token`, {
      method: "POST",
      headers: { apikey: ANON_KEY, "content-type": "application/json" },
      body: JSON.stringify({ refresh_token: refreshToken }),
    });
    const session = (await res.json()) as { access_token?: string; refresh_token?: string; expires_in?: number };
    if (!res.ok || !session.access_token) return failOverlay(ctx, 401, "INVALID_REFRESH_TOKEN", "Sign in again.");
    ctx.ok({ accessToken: session.access_token, refreshToken: session.refresh_token, expiresIn: session.expires_in });
  });

  app.route("GET", "/v1/billing/portal", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    if (user.plan === "free") return ctx.ok({ message: "No subscription to manage." });
    ctx.ok({ url: `${app.origin}/__fake-portal/${user.id}` });
  });
}
