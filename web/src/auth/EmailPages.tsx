// The pages an e-mail link opens: "/auth/confirm" (one more tap before a link is used,
// so mail filters that open links do not spend it), "/auth/verify-email" (confirms the
// address by token), "/legacy/activate" (a link for an account from the old service)
// and "/r/:code" (an invite or referral link).
import { useEffect, useRef, useState } from "react";
import { Link, Navigate, useLocation, useNavigate, useParams } from "react-router";
import { useStore } from "zustand";
import { isApiError } from "../core/api/apiError.ts";
import { currentBrand } from "../core/brand/currentBrand.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { loadProfile } from "../core/session/sessionCalls.ts";
import { AuthField, AuthLayout, FormError } from "./AuthLayout.tsx";
import { isValidEmail } from "./emailRules.ts";
import { requestLegacyLink, verifyEmailToken } from "./recoveryCalls.ts";
import { safeRedirectPath } from "./redirect.ts";
import { inviteLandingTarget } from "./registration.ts";
import { startSocialSignIn, verifyTokenHash, type TokenHashType } from "./signIn.ts";

const LINK_TYPES: readonly TokenHashType[] = ["email", "magiclink", "signup", "invite", "recovery", "email_change"];

/** The safe `redirect` carried inside a `next` URL, if any. */
function redirectOfNext(next: string | null): string | null {
  if (!next) return null;
  try {
    return safeRedirectPath(new URL(next, window.location.origin).searchParams.get("redirect"));
  } catch {
    return null;
  }
}

export function ConfirmEmailPage() {
  const t = useT();
  const navigate = useNavigate();
  const q = new URLSearchParams(useLocation().search);
  const tokenHash = q.get("token_hash");
  const type = q.get("type") as TokenHashType | null;
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);

  if (tokenHash && type && LINK_TYPES.includes(type)) {
    const go = async () => {
      setBusy(true);
      try {
        await verifyTokenHash(tokenHash, type);
        const callback = new URLSearchParams({ type });
        const redirect = redirectOfNext(q.get("next"));
        if (redirect) callback.set("redirect", redirect);
        navigate(`/auth/callback?${callback}`, { replace: true });
      } catch {
        setFailed(true);
      } finally {
        setBusy(false);
      }
    };
    return (
      <AuthLayout title={t("auth.link_continue_title")} lead={failed ? undefined : t("auth.link_continue_lead")} card backdrop>
        {failed ? (
          <>
            <FormError>{t("auth.link_expired")}</FormError>
            <Link className="kestro-auth__button kestro-auth__button--primary" to="/login">
              {t("auth.back_sign_in")}
            </Link>
          </>
        ) : (
          <button type="button" className="kestro-auth__button kestro-auth__button--primary" disabled={busy} onClick={() => void go()}>
            {busy ? t("common.loading") : t("auth.link_continue_button")}
          </button>
        )}
      </AuthLayout>
    );
  }

  const success = q.get("success") === "1";
  const lead = q.get("pending") === "1" ? t("auth.confirm_pending") : success ? t("auth.confirm_success") : t("auth.confirm_lead");
  return (
    <AuthLayout title={t("auth.confirm_title")} lead={lead} card backdrop>
      {success ? (
        <Link className="kestro-auth__button kestro-auth__button--primary" to="/documents">
          {t("auth.confirm_continue")}
        </Link>
      ) : (
        <Link className="kestro-auth__button" to="/login">
          {t("auth.back_sign_in")}
        </Link>
      )}
    </AuthLayout>
  );
}

export const VERIFIED_REDIRECT_DELAY_MS = 800;

export function VerifyEmailPage() {
  const t = useT();
  const navigate = useNavigate();
  const q = new URLSearchParams(useLocation().search);
  const token = q.get("token");
  const redirect = safeRedirectPath(q.get("redirect")) ?? "/documents";
  const { isAuthenticated, accessToken } = useStore(authStore);
  const [state, setState] = useState<"working" | "done" | "failed">(token ? "working" : "failed");
  const started = useRef(false);

  useEffect(() => {
    document.title = t("auth.verify.page_title");
  }, [t]);

  useEffect(() => {
    if (started.current || !token) return;
    started.current = true;
    verifyEmailToken(token).then(
      () => setState("done"),
      () => setState("failed"),
    );
  }, [token]);

  useEffect(() => {
    if (state !== "done" || !isAuthenticated) return;
    void loadProfile(accessToken);
    const timer = setTimeout(() => navigate(redirect, { replace: true }), VERIFIED_REDIRECT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [state, isAuthenticated]);

  if (state === "working") {
    return (
      <AuthLayout title={t("auth.verify.working_title")} lead={t("auth.verify.working_lead")} card backdrop>
        <div className="kestro-auth-loader__spinner" role="status" aria-hidden="true" />
      </AuthLayout>
    );
  }
  if (state === "failed") {
    return (
      <AuthLayout title={t("auth.verify.failed_title")} lead={t("auth.verify.failed_lead")} card backdrop>
        <Link className="kestro-auth__button kestro-auth__button--primary" to="/login">
          {t("auth.verify.go_sign_in")}
        </Link>
      </AuthLayout>
    );
  }
  return (
    <AuthLayout title={t("auth.verify.done_title")} lead={t("auth.verify.done_lead")} card backdrop>
      <p className="kestro-auth__success">{t("auth.verify.done_all_set")}</p>
      {isAuthenticated ? (
        <p className="kestro-auth__hint" role="status">
          {t("auth.verify.taking_you", { brand: currentBrand.name })}
        </p>
      ) : (
        <>
          <p className="kestro-auth__hint">{t("auth.verify.sign_in_now")}</p>
          <Link className="kestro-auth__button kestro-auth__button--primary" to="/login">
            {t("auth.verify.sign_in")}
          </Link>
        </>
      )}
    </AuthLayout>
  );
}

export function LegacyActivatePage() {
  const t = useT();
  const q = new URLSearchParams(useLocation().search);
  const [email, setEmail] = useState(() => q.get("email") ?? "");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sent, setSent] = useState(false);

  const submit = async (event: React.FormEvent) => {
    event.preventDefault();
    setError(null);
    if (!isValidEmail(email)) return setError(t("auth.invalid_email"));
    setBusy(true);
    try {
      await requestLegacyLink(email.trim());
      setSent(true);
    } catch (err) {
      setError(isApiError(err) && err.message ? err.message : t("auth.legacy_send_failed"));
    } finally {
      setBusy(false);
    }
  };

  if (sent) {
    return (
      <AuthLayout title={t("auth.inbox_title")} lead={t("auth.legacy_inbox_lead", { email: email.trim() })} card backdrop>
        <p className="kestro-auth__hint">{t("auth.legacy_tip_expires")}</p>
      </AuthLayout>
    );
  }
  return (
    <AuthLayout title={t("auth.legacy_title")} lead={t("auth.legacy_lead")} card backdrop>
      {error ? <FormError>{error}</FormError> : null}
      <form className="kestro-auth__form" onSubmit={(e) => void submit(e)} noValidate>
        <AuthField id="kestro-legacy-email" label={t("auth.email")} type="email" autoComplete="email" value={email} onChange={setEmail} />
        <button type="submit" className="kestro-auth__button kestro-auth__button--primary" disabled={busy}>
          {busy ? t("common.loading") : t("auth.email_me_link")}
        </button>
      </form>
      <div className="kestro-auth__or">
        <span>{t("common.or")}</span>
      </div>
      <button type="button" className="kestro-auth__button" onClick={() => void startSocialSignIn("google", { entry: "login" })}>
        {t("auth.continue_google")}
      </button>
      <p className="kestro-auth__switch">
        <Link to="/login">{t("auth.legacy_use_regular")}</Link>
      </p>
    </AuthLayout>
  );
}

export function InviteLandingPage() {
  const { code = "" } = useParams();
  return <Navigate to={inviteLandingTarget(code)} replace />;
}
