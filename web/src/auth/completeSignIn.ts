// Completes a sign-in that returns through "/auth/callback": an authorization code
// (PKCE) or, from older e-mail links, tokens in the fragment. Answers the path to go
// to. One completion per callback URL, and a code is never exchanged twice.
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { isRetryable } from "../core/api/apiError.ts";
import { showErrorToast } from "../core/api/errorToast.ts";
import { tokenSubject } from "../core/api/jwt.ts";
import { gaEvent } from "../core/analytics/analytics.ts";
import { t } from "../core/i18n/t.ts";
import { currentBrand } from "../core/brand/currentBrand.ts";
import { authStore } from "../core/session/authStore.ts";
import { identityClient, identityLocalSignOut, identitySession } from "../core/session/identityClient.ts";
import { safeRedirectPath } from "./redirect.ts";
import { applyToolHandoff } from "../onboarding/index.ts";
import { fetchMe, loadProfile, NETWORK_ERROR_KEY, reportSessionStarted, type SessionMethod } from "../core/session/sessionCalls.ts";
import { readPendingContext, removePendingContext } from "./signIn.ts";
import { parseUserProfile, type UserProfile } from "../core/session/userProfile.ts";

export const CONSUMED_CODES_KEY = "kestro:oauth-consumed-codes";
const CONFIRMATION_TYPES = ["signup", "email", "magiclink", "invite"];
/** Fragment sessions are accepted only from links of these kinds. */
const FRAGMENT_TYPES = ["recovery", "signup", "email", "magiclink", "invite", "email_change"];

type Kind = "recovery" | "confirmation" | "oauth";

/** Fragment tokens that belong to another account than the one signed in here. */
export class ForeignSessionError extends Error {
  override readonly name = "ForeignSessionError";
}

function consumedCodes(): string[] {
  try {
    const list: unknown = JSON.parse(sessionStorage.getItem(CONSUMED_CODES_KEY) ?? "[]");
    return Array.isArray(list) ? list.filter((c): c is string => typeof c === "string") : [];
  } catch {
    return [];
  }
}

function rememberCode(code: string): void {
  try {
    sessionStorage.setItem(CONSUMED_CODES_KEY, JSON.stringify([...consumedCodes(), code].slice(-5)));
  } catch {
    /* storage may be blocked */
  }
}

function replaceUrl(url: URL): void {
  window.history.replaceState(window.history.state, "", url.pathname + url.search + url.hash);
}

function kindOf(type: string | null): Kind {
  if (type === "recovery") return "recovery";
  if (type && CONFIRMATION_TYPES.includes(type)) return "confirmation";
  return "oauth";
}

async function exchangeCode(url: URL): Promise<void> {
  const code = url.searchParams.get("code");
  if (!code) return;
  const alreadyUsed = consumedCodes().includes(code);
  url.searchParams.delete("code");
  url.searchParams.delete("state");
  replaceUrl(url);
  if (alreadyUsed) return;
  rememberCode(code);
  const { error } = await identityClient().exchangeCodeForSession(code);
  if (error && !(await identitySession())) throw new Error(error.message);
}

async function installFragmentSession(url: URL, hash: URLSearchParams): Promise<void> {
  const access = hash.get("access_token");
  const refresh = hash.get("refresh_token");
  if (!access || !refresh) return;
  const type = hash.get("type");
  url.hash = type ? `type=${type}` : "";
  replaceUrl(url);
  if (!type || !FRAGMENT_TYPES.includes(type)) throw new Error(t("auth.oauth_error_fallback"));
  const current = await identitySession().catch(() => null);
  const incoming = tokenSubject(access);
  if (current && current.user?.id && current.user.id !== incoming) throw new ForeignSessionError(t("auth.callback_other_account"));
  const { error } = await identityClient().setSession({ access_token: access, refresh_token: refresh });
  if (error) throw new Error(error.message);
}

function methodOf(provider: unknown): SessionMethod {
  return provider === "google" || provider === "apple" || provider === "azure" ? provider : "oauth";
}

function onboardingRequired(profile: UserProfile): boolean {
  return !profile.onboardingCompleted;
}

async function run(href: string): Promise<string> {
  const url = new URL(href);
  const hash = new URLSearchParams(url.hash.replace(/^#/, ""));
  const type = url.searchParams.get("type") ?? hash.get("type");
  const kind = kindOf(type);
  const store = authStore.getState();
  store.setError(null);

  if (url.searchParams.get("error_code") === "otp_expired" || hash.get("error_code") === "otp_expired") {
    removePendingContext();
    store.setAuthReady(true);
    return kind === "recovery" ? "/login?error=reset_link_expired" : "/login?error=link_expired";
  }

  store.setLoading(true);
  try {
    await exchangeCode(url);
    await installFragmentSession(url, hash);

    const session = await identitySession();
    const token = session?.access_token ?? null;
    if (kind === "recovery") {
      if (!token) return "/login?error=reset_link_expired";
      authStore.getState().setAccessToken(token);
      await loadProfile(token).catch(() => {});
      removePendingContext();
      return "/auth/reset-password";
    }
    if (!token) throw new Error(t("auth.oauth_error_fallback"));
    authStore.getState().setAccessToken(token);

    if (kind === "oauth") {
      const method = methodOf(session?.user?.app_metadata?.provider);
      const { signupEventEligible } = await reportSessionStarted(method);
      if (signupEventEligible) gaEvent("sign_up", { method });
    } else {
      void reportSessionStarted("email");
    }

    let profile =
      kind === "confirmation"
        ? parseUserProfile((await apiClient.post<Envelope<unknown>>(apiEndpoints.auth.confirm)).data.data)
        : await fetchMe(token);

    const inviteCode = readPendingContext()?.inviteCode ?? null;
    if (inviteCode) {
      try {
        await apiClient.post(apiEndpoints.beta.redeemInvite, { code: inviteCode });
        profile = await fetchMe(token);
      } catch (error) {
        removePendingContext();
        await identityLocalSignOut();
        authStore.getState().logout();
        showErrorToast({
          title: t("auth.invite_code_label"),
          message: error instanceof Error && error.message ? error.message : t("auth.invite_code_invalid"),
        });
        return "/register";
      }
    }

    const assigned = apiClient
      .post<Envelope<{ activated?: boolean }>>(apiEndpoints.beta.redeemAssigned)
      .then(async (res) => (res.data.data?.activated ? fetchMe(token) : null))
      .catch(() => null);
    if (profile.betaStatus === "beta_waitlist" || profile.betaStatus === "beta_applied") {
      profile = (await assigned) ?? profile;
    } else {
      const userId = profile.id;
      void assigned.then((reloaded) => {
        if (reloaded && authStore.getState().user?.id === userId) authStore.getState().setUser(reloaded);
      });
    }

    removePendingContext();
    authStore.getState().setUser(profile);

    const redirect = safeRedirectPath(url.searchParams.get("redirect"));
    if (redirect && redirect !== "/") return redirect;
    const handedOff = await applyToolHandoff();
    if (handedOff) return handedOff;
    if (redirect) return redirect;
    if (onboardingRequired(profile)) return "/onboarding";
    if (kind === "confirmation") return "/auth/confirm?success=1";
    return "/documents";
  } catch (error) {
    console.error("[OAuthCallback] failed to complete sign-in:", error);
    if (error instanceof ForeignSessionError) {
      // The account signed in here stays; the link is refused, not silently obeyed.
      showErrorToast({ title: t("auth.page_sign_in_title", { appName: currentBrand.name }), message: error.message });
      return "/documents";
    }
    if (isRetryable(error) && authStore.getState().accessToken) {
      authStore.getState().setError(NETWORK_ERROR_KEY);
      return "/documents";
    }
    removePendingContext();
    await identityLocalSignOut();
    authStore.getState().logout();
    showErrorToast({
      title: kind === "recovery" ? t("auth.forgot_title") : t("auth.page_sign_in_title", { appName: currentBrand.name }),
      message:
        kind === "recovery"
          ? t("auth.reset_link_expired")
          : error instanceof Error && error.message
            ? error.message
            : t("auth.oauth_error_fallback"),
    });
    return kind === "recovery" ? "/login?error=reset_link_expired" : "/login";
  } finally {
    authStore.getState().setLoading(false);
    authStore.getState().setAuthReady(authStore.getState().error === null);
  }
}

const inFlight = new Map<string, Promise<string>>();

export function completeSignIn(href: string = window.location.href): Promise<string> {
  const url = new URL(href);
  const key = `${url.pathname}?code=${url.searchParams.get("code") ?? ""}&type=${url.searchParams.get("type") ?? ""}${url.hash}`;
  let flight = inFlight.get(key);
  if (!flight) {
    flight = run(href).finally(() => inFlight.delete(key));
    inFlight.set(key, flight);
  }
  return flight;
}
