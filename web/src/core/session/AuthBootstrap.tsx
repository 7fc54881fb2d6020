// Mounted once at the root: restores the session, follows the identity client's
// session events, listens for other tabs' sign-out, and shows a full-screen alert when
// the profile could not be loaded.
import { useEffect } from "react";
import { useStore } from "zustand";
import { useT } from "../i18n/useT.ts";
import { applySignOutFromOtherTab, authStore } from "./authStore.ts";
import { installCrossTabSignOutListener } from "./crossTab.ts";
import { identityClient, identityLocalSignOut } from "./identityClient.ts";
import { runAuthBootstrap } from "./runAuthBootstrap.ts";
import { loadProfile } from "./sessionCalls.ts";
import "./session.css";

let subscribed = false;

function followIdentityEvents(): void {
  if (subscribed) return;
  subscribed = true;
  // In the desktop shell the keychain items follow the session through the identity
  // client's storage (desktopSessionStorage): written with every saved session,
  // removed with it.
  identityClient().onAuthStateChange((event, session) => {
    // Never await identity calls inside this callback: the client holds its lock.
    switch (event) {
      case "SIGNED_OUT": {
        const { accessToken, user } = authStore.getState();
        if (accessToken || user) authStore.getState().logout();
        break;
      }
      case "SIGNED_IN":
      case "TOKEN_REFRESHED":
        authStore.getState().setAccessToken(session?.access_token ?? null);
        break;
      case "USER_UPDATED": {
        const token = session?.access_token ?? null;
        authStore.getState().setAccessToken(token);
        setTimeout(() => void loadProfile(token), 0);
        break;
      }
      default:
        break;
    }
  });
}

let restoreStarted = false;
const onCallbackPage = () => window.location.pathname === "/auth/callback";

/**
 * Starts restoring the session once per page load (not on the sign-in callback page,
 * which makes its own). The app's start calls it before the first render, so that the
 * keychain read and the profile run beside loading the interface, not after it.
 */
export function startSessionRestore(): void {
  if (onCallbackPage() || restoreStarted) return;
  restoreStarted = true;
  followIdentityEvents();
  void runAuthBootstrap();
}

export function AuthBootstrap() {
  useEffect(() => {
    installCrossTabSignOutListener(applySignOutFromOtherTab);
    followIdentityEvents();
    startSessionRestore();
  }, []);

  return <ProfileFailureAlert />;
}

function ProfileFailureAlert() {
  const t = useT();
  const { user, accessToken, error, isLoading } = useStore(authStore);
  if (user || !accessToken || !error || isLoading) return null;
  return (
    <div role="alertdialog" aria-modal="true" aria-labelledby="kestro-auth-alert" className="kestro-auth-alert">
      <div className="kestro-auth-alert__card">
        <p id="kestro-auth-alert">{t(error)}</p>
        <div className="kestro-auth-alert__actions">
          <button type="button" onClick={() => void runAuthBootstrap()}>
            {t("common.retry")}
          </button>
          <button
            type="button"
            onClick={() => {
              void identityLocalSignOut().finally(() => {
                const { accessToken, user } = authStore.getState();
                if (accessToken || user) authStore.getState().logout();
              });
            }}
          >
            {t("header.sign_out")}
          </button>
        </div>
      </div>
    </div>
  );
}
