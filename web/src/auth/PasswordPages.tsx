// "/forgot-password" asks for a reset link; "/auth/reset-password" (reached from that
// link, which signs the writer in for the purpose) sets the new password.
import { useEffect, useState } from "react";
import { Link, Navigate } from "react-router";
import { useStore } from "zustand";
import { isApiError } from "../core/api/apiError.ts";
import { isDesktop, openWebAppPath } from "../core/desktop/nativeBridge.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { AuthField, AuthLayout, AuthLoader, FormError } from "./AuthLayout.tsx";
import { appName } from "./brandInfo.ts";
import { CaptchaWidget, captchaEnabled } from "./CaptchaWidget.tsx";
import { isValidEmail, MIN_PASSWORD_LENGTH } from "./emailRules.ts";
import { requestPasswordReset, resetPassword } from "./recoveryCalls.ts";
import { isRateLimited } from "./signIn.ts";

function messageOf(error: unknown, fallback: string): string {
  if (isApiError(error) && error.message) return error.message;
  if (error instanceof Error && error.message) return error.message;
  return fallback;
}

function usePageTitle(title: string) {
  useEffect(() => {
    document.title = `${title} · ${appName()}`;
  }, [title]);
}

export function ForgotPasswordPage() {
  const t = useT();
  usePageTitle(t("auth.forgot_title"));
  const [email, setEmail] = useState("");
  const [captchaToken, setCaptchaToken] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);
  const challenge = captchaEnabled();
  const desktopPrompt = isDesktop() && challenge;

  const submit = async (event: React.FormEvent) => {
    event.preventDefault();
    setError(null);
    if (desktopPrompt) {
      await openWebAppPath("/forgot-password");
      return;
    }
    if (!isValidEmail(email)) return setError(t("auth.invalid_email"));
    if (challenge && !captchaToken) return setError(t("auth.captcha_required"));
    setBusy(true);
    try {
      await requestPasswordReset(email.trim(), captchaToken);
      setDone(true);
    } catch (err) {
      setError(isRateLimited(err) ? t("auth.email_rate_limited") : messageOf(err, t("auth.forgot_failed")));
    } finally {
      setBusy(false);
    }
  };

  return (
    <AuthLayout title={t("auth.forgot_title")} lead={t("auth.forgot_lead")} card backdrop>
      {done ? (
        <p role="status" className="kestro-auth__success">
          {t("auth.forgot_done")}
        </p>
      ) : (
        <form className="kestro-auth__form" onSubmit={(e) => void submit(e)} noValidate>
          {error ? <FormError>{error}</FormError> : null}
          <AuthField id="kestro-forgot-email" label={t("auth.email")} type="email" autoComplete="email" autoFocus value={email} onChange={setEmail} />
          {desktopPrompt ? (
            <p className="kestro-auth__hint">{t("auth.desktop_browser_handoff_hint")}</p>
          ) : challenge ? (
            <CaptchaWidget action="forgot_password" onVerify={setCaptchaToken} onExpire={() => setCaptchaToken(null)} />
          ) : null}
          <button type="submit" className="kestro-auth__button kestro-auth__button--primary" disabled={busy}>
            {desktopPrompt ? t("auth.continue_in_browser") : busy ? t("common.loading") : t("auth.forgot_submit")}
          </button>
        </form>
      )}
      <p className="kestro-auth__switch">
        <Link to="/login">{t("auth.back_sign_in")}</Link>
      </p>
    </AuthLayout>
  );
}

export function ResetPasswordPage() {
  const t = useT();
  usePageTitle(t("auth.reset_title"));
  const { authReady, accessToken } = useStore(authStore);
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [shown, setShown] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);

  if (!authReady) {
    return <AuthLoader />;
  }
  if (!accessToken) return <Navigate to="/login?error=reset_link_expired" replace />;

  const submit = async (event: React.FormEvent) => {
    event.preventDefault();
    setError(null);
    // Both checks come before any request: a typo never reaches the server.
    if (password.length < MIN_PASSWORD_LENGTH) return setError(t("auth.password_short"));
    if (password !== confirm) return setError(t("auth.password_mismatch"));
    setBusy(true);
    try {
      await resetPassword(password);
      setDone(true);
    } catch (err) {
      setError(messageOf(err, t("auth.reset_failed")));
    } finally {
      setBusy(false);
    }
  };

  const type = shown ? "text" : "password";
  return (
    <AuthLayout title={t("auth.reset_title")} card backdrop>
      {done ? (
        <>
          <p role="status" className="kestro-auth__success">
            {t("auth.reset_done")}
          </p>
          <Link className="kestro-auth__button kestro-auth__button--primary" to="/documents">
            {t("auth.confirm_continue")}
          </Link>
        </>
      ) : (
        <form className="kestro-auth__form" onSubmit={(e) => void submit(e)} noValidate>
          {error ? <FormError>{error}</FormError> : null}
          <label htmlFor="kestro-reset-password">{t("auth.password")}</label>
          <div className="kestro-auth__password-row">
            <input
              id="kestro-reset-password"
              className="kestro-auth__input"
              type={type}
              autoComplete="new-password"
              autoFocus
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
            <button type="button" className="kestro-auth__link-button" aria-pressed={shown} onClick={() => setShown((v) => !v)}>
              {shown ? t("auth.hide_password") : t("auth.show_password")}
            </button>
          </div>
          <AuthField
            id="kestro-reset-confirm"
            label={t("auth.password_confirm")}
            type={type}
            autoComplete="new-password"
            value={confirm}
            onChange={setConfirm}
          />
          <p className="kestro-auth__hint">{t("auth.password_hint")}</p>
          <button type="submit" className="kestro-auth__button kestro-auth__button--primary" disabled={busy}>
            {busy ? t("common.loading") : t("auth.reset_submit")}
          </button>
        </form>
      )}
    </AuthLayout>
  );
}
