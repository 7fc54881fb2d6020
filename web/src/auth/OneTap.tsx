// Google One Tap: only with a client id set, and never in the desktop shell (its
// browser hand-off covers Google there). The prompt shows once and is cancelled when
// the page leaves.
import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { apiClient } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { showErrorToast } from "../core/api/errorToast.ts";
import { gaEvent } from "../core/analytics/analytics.ts";
import { isDesktop } from "../core/desktop/nativeBridge.ts";
import { randomHex } from "../core/randomId.ts";
import { t } from "../core/i18n/t.ts";
import { authStore } from "../core/session/authStore.ts";
import { identityClient } from "../core/session/identityClient.ts";
import { safeRedirectPath } from "./redirect.ts";
import { pathAfterSignIn } from "./afterSignIn.ts";
import { fetchMe, reportSessionStarted } from "../core/session/sessionCalls.ts";

const env = import.meta.env as Record<string, string | undefined>;
export const GOOGLE_CLIENT_ID = env.VITE_KESTRO_GOOGLE_CLIENT_ID?.trim() ?? "";
const GSI_URL = "https://accounts.google.com/gsi/client";

interface GoogleId {
  initialize(options: Record<string, unknown>): void;
  prompt(): void;
  cancel(): void;
}

declare global {
  interface Window {
    google?: { accounts?: { id?: GoogleId } };
  }
}

let gsi: Promise<GoogleId> | null = null;

function loadGsi(): Promise<GoogleId> {
  if (!gsi) {
    gsi = new Promise<GoogleId>((resolve, reject) => {
      const script = document.createElement("script");
      script.src = GSI_URL;
      script.async = true;
      script.onload = () => {
        const id = window.google?.accounts?.id;
        if (id) resolve(id);
        else reject(new Error("gsi script failed"));
      };
      script.onerror = () => {
        script.remove();
        gsi = null;
        reject(new Error("gsi script failed"));
      };
      document.head.appendChild(script);
    });
  }
  return gsi;
}

async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

export function oneTapAvailable(): boolean {
  return GOOGLE_CLIENT_ID !== "" && !isDesktop();
}

async function signInWithCredential(credential: string, nonce: string): Promise<void> {
  authStore.getState().setLoading(true);
  try {
    const { data, error } = await identityClient().signInWithIdToken({ provider: "google", token: credential, nonce });
    if (error) throw new Error(error.message);
    const token = data.session?.access_token;
    if (!token) throw new Error("Google sign-in did not return a session");
    authStore.getState().setAccessToken(token);
    const { signupEventEligible } = await reportSessionStarted("google");
    if (signupEventEligible) gaEvent("sign_up", { method: "google" });
    await apiClient.post(apiEndpoints.beta.redeemAssigned).catch(() => {});
    authStore.getState().setUser(await fetchMe(token));
  } finally {
    authStore.getState().setLoading(false);
  }
}

export function OneTap({ entry, redirect }: { entry: "login" | "register"; redirect: string | null }) {
  const navigate = useNavigate();
  const target = useRef(redirect);
  target.current = redirect;

  useEffect(() => {
    if (!oneTapAvailable()) return;
    let live = true;
    let prompt: GoogleId | null = null;
    const nonce = randomHex(32);
    void (async () => {
      try {
        const [id, hashedNonce] = await Promise.all([loadGsi(), sha256Hex(nonce)]);
        if (!live) return;
        prompt = id;
        id.initialize({
          client_id: GOOGLE_CLIENT_ID,
          nonce: hashedNonce,
          use_fedcm_for_prompt: true,
          context: entry === "register" ? "signup" : "signin",
          callback: async ({ credential }: { credential?: string }) => {
            if (!credential) return;
            try {
              await signInWithCredential(credential, nonce);
              navigate(await pathAfterSignIn(safeRedirectPath(target.current)), { replace: true });
            } catch (error) {
              showErrorToast({
                title: t("auth.continue_google"),
                message: error instanceof Error && error.message ? error.message : t("auth.oauth_error_fallback"),
              });
            }
          },
        });
        id.prompt();
      } catch (error) {
        console.warn("[auth] one tap unavailable", error);
      }
    })();
    return () => {
      live = false;
      prompt?.cancel();
    };
  }, [entry, navigate]);

  return null;
}
