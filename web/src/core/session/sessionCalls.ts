// Server calls of the session: the profile, the session-start report and the user's
// own sign-out.
import { apiClient, type Envelope } from "../api/apiClient.ts";
import { apiEndpoints } from "../api/apiEndpoints.ts";
import { apiErrorCode, isApiError, isRetryable } from "../api/apiError.ts";
import { anonymousDistinctId } from "../analytics/analytics.ts";
import { clearAffiliateClick, heldAffiliateClickId, sessionAttributionFields } from "../analytics/attribution.ts";
import { authStore } from "./authStore.ts";
import { identityLocalSignOut, identitySession } from "./identityClient.ts";
import { parseUserProfile, type UserProfile } from "./userProfile.ts";

export const NETWORK_ERROR_KEY = "pdf_preview.error.network";

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export async function fetchMe(token?: string | null): Promise<UserProfile> {
  const attempt = async () => {
    const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.auth.me, {
      timeout: 5_000,
      headers: token ? { Authorization: `Bearer ${token}` } : undefined,
    });
    return parseUserProfile(res.data.data);
  };
  try {
    return await attempt();
  } catch (error) {
    if (!isRetryable(error) || (isApiError(error) && error.status === 429)) throw error;
    await sleep(250);
    return attempt();
  }
}

/** A profile answer that means the account or its session is gone. */
function endsSession(error: unknown): boolean {
  return isApiError(error) && (error.status === 401 || error.status === 410 || apiErrorCode(error) === "ACCOUNT_CLOSED");
}

export async function loadProfile(token: string | null): Promise<void> {
  const store = authStore.getState();
  if (!token) {
    store.logout();
    return;
  }
  store.setError(null);
  store.setLoading(true);
  try {
    const profile = await fetchMe(token);
    authStore.getState().setUser(profile);
  } catch (error) {
    if (endsSession(error)) {
      await identityLocalSignOut();
      authStore.getState().logout();
    } else if (!authStore.getState().user) {
      authStore.getState().setError(NETWORK_ERROR_KEY);
    }
  } finally {
    authStore.getState().setLoading(false);
  }
}

export type SessionMethod = "email" | "google" | "apple" | "azure" | "oauth";

export async function reportSessionStarted(method: SessionMethod): Promise<{ signupEventEligible: boolean }> {
  try {
    const body: Record<string, unknown> = { method };
    try {
      const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
      if (zone) body.timezone = zone;
    } catch {
      /* no time zone known */
    }
    Object.assign(body, sessionAttributionFields());
    const affiliateClickId = heldAffiliateClickId();
    if (affiliateClickId) body.affiliateClickId = affiliateClickId;
    const anonDistinctId = anonymousDistinctId();
    if (anonDistinctId) body.anonDistinctId = anonDistinctId;
    const refreshToken = (await identitySession().catch(() => null))?.refresh_token;
    const res = await apiClient.post<Envelope<{ signupEventEligible?: boolean }>>(apiEndpoints.auth.sessionStarted, body, {
      headers: refreshToken ? { "x-refresh-token": refreshToken } : undefined,
    });
    if (affiliateClickId) clearAffiliateClick();
    return { signupEventEligible: res.data.data?.signupEventEligible === true };
  } catch {
    return { signupEventEligible: false };
  }
}

/** The user's own sign-out: tell the server, then end the identity session. The caller runs `logout()`. */
export async function signOut(): Promise<void> {
  try {
    await apiClient.post(apiEndpoints.auth.logout);
  } catch {
    /* ignored */
  }
  await identityLocalSignOut();
}
