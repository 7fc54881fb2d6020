// "/overlay-auth": a signed-in browser hands its session to the desktop app or the
// overlay. It mints a one-time code and sends the browser to the app's own scheme.
import { useEffect, useState } from "react";
import { useLocation } from "react-router";
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { useT } from "../core/i18n/useT.ts";
import { t as translate } from "../core/i18n/t.ts";
import { identitySession } from "../core/session/identityClient.ts";
import { AuthLayout } from "./AuthLayout.tsx";
import { acceptedRedirect, overlayTarget } from "./overlayTarget.ts";

type View = { kind: "working" } | { kind: "done"; target: string } | { kind: "error"; message: string };

async function connect(search: string): Promise<string> {
  const query = new URLSearchParams(search);
  const redirect = acceptedRedirect(query.get("redirect_uri"));
  if (!redirect) throw new Error(translate("auth.overlay_unsupported_redirect"));
  const session = await identitySession();
  if (!session?.access_token) throw new Error(translate("auth.overlay_no_session"));
  const body: Record<string, unknown> = {};
  if (session.refresh_token) body.refreshToken = session.refresh_token;
  if (session.expires_in) body.expiresIn = session.expires_in;
  const res = await apiClient.post<Envelope<{ code?: string }>>(apiEndpoints.auth.overlayMint, body);
  const code = res.data.data?.code;
  if (!code) throw new Error(translate("auth.overlay_failed"));
  return overlayTarget(redirect, code, query.get("state"));
}

export function OverlayAuthPage() {
  const t = useT();
  const location = useLocation();
  const [view, setView] = useState<View>({ kind: "working" });

  useEffect(() => {
    let left = false;
    connect(location.search).then(
      (target) => {
        if (left) return;
        setView({ kind: "done", target });
        window.location.href = target;
      },
      (error: unknown) => {
        if (left) return;
        setView({ kind: "error", message: error instanceof Error && error.message ? error.message : t("auth.overlay_failed") });
      },
    );
    return () => {
      left = true;
    };
    // One code per visit: the query of the first render is the one that counts.
  }, []);

  if (view.kind === "working") {
    return (
      <div className="kestro-auth-loader" role="status" aria-live="polite">
        <div className="kestro-auth-loader__spinner" aria-hidden="true" />
        <p>{t("auth.overlay_connecting")}</p>
      </div>
    );
  }
  if (view.kind === "done") {
    return (
      <AuthLayout title={t("auth.overlay_done_title")} lead={t("auth.overlay_done_body")} card>
        <a className="kestro-auth__button kestro-auth__button--primary" href={view.target}>
          {t("auth.overlay_open")}
        </a>
      </AuthLayout>
    );
  }
  return (
    <AuthLayout title={t("auth.overlay_error_title")} card>
      <p role="alert" className="kestro-auth__error">
        {view.message}
      </p>
    </AuthLayout>
  );
}

export default OverlayAuthPage;
