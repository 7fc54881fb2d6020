// The one signed-in session of the page: access token, profile and the start-up and
// loading flags. Nothing is persisted here; the identity client keeps the session.
import { create } from "zustand";
import { devtools } from "zustand/middleware";
import { queryClient } from "../api/queryClient.ts";
import { identifyUser, resetAnalytics } from "../analytics/analytics.ts";
import type { UserProfile } from "./userProfile.ts";
import { broadcastSignOut } from "./crossTab.ts";
import { runSignOutCleanups } from "./signOutCleanup.ts";

export interface AuthState {
  user: UserProfile | null;
  accessToken: string | null;
  /** True exactly when there is a user and a non-empty access token. */
  isAuthenticated: boolean;
  isLoading: boolean;
  /** False until the start-up restore has finished. */
  authReady: boolean;
  error: string | null;
  setUser(profile: UserProfile | null): void;
  setAccessToken(token: string | null): void;
  setLoading(loading: boolean): void;
  setAuthReady(ready: boolean): void;
  setError(error: string | null): void;
  updateUser(partial: Partial<UserProfile>): void;
  /** Forgets the session in this page and tells the other tabs. Calls no server. */
  logout(): void;
}

const SEARCH_HISTORY_KEY = "kestro:discovery:search_history";

function authenticated(user: UserProfile | null, token: string | null): boolean {
  return user !== null && typeof token === "string" && token.length > 0;
}

function forgetLocalData(): void {
  void queryClient.cancelQueries();
  queryClient.removeQueries();
  try {
    const doomed: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key && (key === SEARCH_HISTORY_KEY || key.startsWith(SEARCH_HISTORY_KEY + ":"))) doomed.push(key);
    }
    for (const key of doomed) localStorage.removeItem(key);
  } catch {
    /* storage may be blocked */
  }
  runSignOutCleanups();
  resetAnalytics();
}

const signedOut = { user: null, accessToken: null, isAuthenticated: false, error: null, authReady: true } as const;

export const authStore = create<AuthState>()(
  devtools(
    (set, get) => ({
      user: null,
      accessToken: null,
      isAuthenticated: false,
      isLoading: false,
      authReady: false,
      error: null,
      setUser(profile) {
        const current = get().user;
        if (profile && profile.id !== current?.id) {
          identifyUser(
            profile.id,
            {
              plan: profile.plan,
              tier_boost: profile.tierBoost,
              beta_status: profile.betaStatus,
              email_verified: profile.emailVerified,
              signup_date: profile.createdAt,
              is_test_account: profile.isTestAccount,
            },
            { initial_beta_status: profile.betaStatus },
          );
        }
        set({ user: profile, isAuthenticated: authenticated(profile, get().accessToken) });
      },
      setAccessToken(token) {
        set({ accessToken: token, isAuthenticated: authenticated(get().user, token) });
      },
      setLoading(isLoading) {
        set({ isLoading });
      },
      setAuthReady(authReady) {
        set({ authReady });
      },
      setError(error) {
        set({ error });
      },
      updateUser(partial) {
        const user = get().user;
        if (!user) return;
        set({ user: { ...user, ...partial } });
      },
      logout() {
        forgetLocalData();
        set({ ...signedOut });
        broadcastSignOut();
      },
    }),
    { name: "kestro-auth", enabled: import.meta.env.DEV },
  ),
);

/** Another tab signed out: forget the session here without broadcasting again. */
export function applySignOutFromOtherTab(): void {
  const { accessToken, user } = authStore.getState();
  if (!accessToken && !user) return;
  forgetLocalData();
  authStore.setState({ ...signedOut });
}

export const useAuthStore = authStore;
