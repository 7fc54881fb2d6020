// The overlay app's endpoints beyond the shared session (sign-in codes, "/v1/auth/me"
// and the exchange live in the identity area, the quota in the billing area): its
// refresh, the billing portal link it shows (its checkout is the checkout area's), and
// the writing services it calls (the grammar check is the grammar area's, translation
// the translate area's). The overlay
// reads the success envelope `{data}` and an error body with top-level `code` and
// `message`; errors here also carry the nested `{error: {code, message}}` form the web
// front end reads.
import crypto from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { ANON_KEY, authenticate, type IdentityUser } from "./identity.ts";
import { PARAPHRASES } from "./overlayPhrases.ts";

interface OverlayState {
  vocab: Array<{ id: string; userId: string; sourceText: string; primaryTranslation: string | null }>;
}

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
  const state = (): OverlayState =>
    app.store<OverlayState>("overlay", () => ({ vocab: [] }));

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

  app.route("POST", "/v1/paraphrase", (ctx) => {
    if (!authed(ctx)) return;
    const body = record(ctx.body) ?? {};
    const source = text(body, "text");
    const mode = text(body, "mode");
    if (!source || !mode) return failOverlay(ctx, 400, "VALIDATION_ERROR", "text and mode are required.");
    const scripted = PARAPHRASES[source.trim().toLowerCase()];
    if (scripted) return ctx.ok({ variants: [{ text: scripted, changes_count: 1 }] });
    const rewritten = mode === "formal" ? source.replace(/\bcan't\b/g, "cannot").replace(/\bdon't\b/g, "do not") : source;
    ctx.ok({ variants: [{ text: rewritten === source ? `${source} (${mode})` : rewritten, changes_count: 1 }] });
  });

  app.route("POST", "/v1/me/vocab/save", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    const body = record(ctx.body) ?? {};
    const sourceText = text(body, "sourceText");
    if (!sourceText || !text(body, "sourceLang") || !text(body, "targetLang")) {
      return failOverlay(ctx, 400, "VALIDATION_ERROR", "sourceText, sourceLang and targetLang are required.");
    }
    const entry = {
      id: `v_${crypto.randomBytes(6).toString("hex")}`,
      userId: user.id,
      sourceText,
      primaryTranslation: text(body, "translation") ?? null,
    };
    state().vocab.push(entry);
    ctx.ok({ id: entry.id, sourceText, primaryTranslation: entry.primaryTranslation });
  });
}
