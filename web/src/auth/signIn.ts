// The calls of every sign-in method. The screens drive them; the session logic that
// follows a sign-in (profile, session-start report) lives here too.
import type { Provider } from "@supabase/auth-js";
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { isApiError } from "../core/api/apiError.ts";
import { IDENTITY_ANON_KEY, IDENTITY_URL } from "../core/api/apiBase.ts";
import { t } from "../core/i18n/t.ts";
import { authStore } from "../core/session/authStore.ts";
import { identityClient } from "../core/session/identityClient.ts";
import { callbackUrl } from "./redirect.ts";
import { fetchMe, loadProfile, reportSessionStarted } from "../core/session/sessionCalls.ts";

export class EmailSendError extends Error {
  override readonly name = "EmailSendError";
  constructor(
    readonly rateLimited: boolean,
    readonly retryAfterSeconds?: number,
  ) {
    super(
      rateLimited && retryAfterSeconds !== undefined
        ? t("auth.email_just_sent", { seconds: retryAfterSeconds })
        : rateLimited
          ? t("auth.email_rate_limited")
          : t("auth.email_send_failed"),
    );
  }
}

export function isRateLimited(error: unknown): boolean {
  return (error instanceof EmailSendError && error.rateLimited) || (isApiError(error) && error.status === 429);
}

function toEmailSendError(error: { status?: number; code?: string; message?: string }): EmailSendError {
  const limited =
    error.status === 429 || error.code === "over_email_send_rate_limit" || error.code === "over_request_rate_limit";
  const match = /after (\d+) seconds?/i.exec(error.message ?? "");
  return new EmailSendError(limited, limited && match ? Number(match[1]) : undefined);
}

/** Sends the one-time code and link to the address. */
export async function sendEmailLink(
  email: string,
  options: { redirect?: string | null; captchaToken?: string | null } = {},
): Promise<void> {
  let result;
  try {
    result = await identityClient().signInWithOtp({
      email: email.trim(),
      options: { emailRedirectTo: callbackUrl(options.redirect), captchaToken: options.captchaToken ?? undefined },
    });
  } catch (error) {
    throw toEmailSendError(error as { message?: string });
  }
  if (result.error) throw toEmailSendError(result.error);
}

/** Checks the code from the e-mail and signs in with it. */
export async function verifyEmailCode(email: string, code: string): Promise<void> {
  const { data, error } = await identityClient().verifyOtp({ email: email.trim(), token: code.trim(), type: "email" });
  if (error) throw new Error(error.message);
  const token = data.session?.access_token;
  if (!token) throw new Error(t("auth.oauth_error_fallback"));
  const store = authStore.getState();
  store.setAccessToken(token);
  void reportSessionStarted("email");
  authStore.getState().setUser(await fetchMe(token));
  authStore.getState().setAuthReady(true);
}

export type TokenHashType = "email" | "magiclink" | "signup" | "invite" | "recovery" | "email_change";

export async function verifyTokenHash(tokenHash: string, type: TokenHashType) {
  const { data, error } = await identityClient().verifyOtp({ token_hash: tokenHash, type });
  if (error) throw new Error(error.message);
  return data.session;
}

export interface TokenPair {
  accessToken: string;
  refreshToken: string;
  expiresIn?: number;
}

/** Installs a token pair received from elsewhere as the identity session. */
export async function installSession(pair: TokenPair) {
  const { data, error } = await identityClient().setSession({
    access_token: pair.accessToken,
    refresh_token: pair.refreshToken,
  });
  if (error) throw new Error(error.message);
  return data.session;
}

/** Password sign-in at the server; the answer's tokens become the identity session. */
export async function passwordSignIn(email: string, password: string, timeoutMs = 30_000): Promise<void> {
  const res = await apiClient.post<Envelope<{ tokens?: TokenPair }>>(
    apiEndpoints.auth.login,
    { email: email.trim(), password },
    { timeout: timeoutMs },
  );
  const tokens = res.data.data?.tokens;
  let token = authStore.getState().accessToken;
  if (tokens?.accessToken && tokens.refreshToken) {
    await installSession(tokens);
    token = tokens.accessToken;
    authStore.getState().setAccessToken(token);
  }
  await loadProfile(token);
}

// ---- social sign-in -----------------------------------------------------------

export type SocialProvider = "google" | "apple" | "azure" | "facebook";
const PROVIDER_ORDER: SocialProvider[] = ["google", "apple", "azure", "facebook"];
export const PENDING_CONTEXT_KEY = "kestro.oauth.pending-context";

export interface PendingContext {
  entry: "login" | "register";
  inviteCode: string | null;
}

export function storePendingContext(context: PendingContext): void {
  try {
    const inviteCode = context.inviteCode?.trim() || null;
    sessionStorage.setItem(PENDING_CONTEXT_KEY, JSON.stringify({ entry: context.entry, inviteCode }));
  } catch {
    /* storage may be blocked */
  }
}

export function readPendingContext(): PendingContext | null {
  try {
    const raw = sessionStorage.getItem(PENDING_CONTEXT_KEY);
    if (!raw) return null;
    const value = JSON.parse(raw) as { entry?: unknown; inviteCode?: unknown };
    if (value.entry !== "login" && value.entry !== "register") return null;
    const invite = typeof value.inviteCode === "string" && value.inviteCode.trim() ? value.inviteCode.trim() : null;
    return { entry: value.entry, inviteCode: invite };
  } catch {
    return null;
  }
}

export function removePendingContext(): void {
  try {
    sessionStorage.removeItem(PENDING_CONTEXT_KEY);
  } catch {
    /* storage may be blocked */
  }
}

export async function startSocialSignIn(
  provider: SocialProvider,
  options: { entry: "login" | "register"; redirect?: string | null; inviteCode?: string | null },
): Promise<void> {
  storePendingContext({ entry: options.entry, inviteCode: options.inviteCode ?? null });
  const { error } = await identityClient().signInWithOAuth({
    provider: provider as Provider,
    options: {
      redirectTo: callbackUrl(options.redirect),
      ...(provider === "azure" ? { scopes: "email", queryParams: { prompt: "select_account" } } : {}),
    },
  });
  if (error) {
    removePendingContext();
    throw new Error(error.message);
  }
}

let offered: Promise<SocialProvider[]> | null = null;

/** The social providers the identity service has switched on; Google alone when unknown. */
export function offeredProviders(): Promise<SocialProvider[]> {
  if (!offered) {
    offered = (async () => {
      const res = await fetch(`${IDENTITY_URL}/settings`, { headers: { apikey: IDENTITY_ANON_KEY } });
      if (!res.ok) throw new Error(`settings ${res.status}`);
      const body = (await res.json()) as { external?: Record<string, unknown> };
      const on = PROVIDER_ORDER.filter((p) => body.external?.[p] === true);
      if (on.length === 0) throw new Error("no providers");
      return on;
    })().catch(() => {
      offered = null;
      return ["google"] as SocialProvider[];
    });
  }
  return offered;
}
