// "/login": passwordless sign-in by e-mail link or code, social sign-in, and a
// password form when the runtime configuration allows it. In the desktop shell the
// social buttons (and, with the bot challenge on, the e-mail form) continue in the
// system browser.
import { useEffect, useMemo, useState } from "react";
import { Link, Navigate, useLocation } from "react-router";
import { useStore } from "zustand";
import { apiErrorCode, isApiError } from "../core/api/apiError.ts";
import { showErrorToast } from "../core/api/errorToast.ts";
import { isDesktop } from "../core/desktop/nativeBridge.ts";
import { t as translate } from "../core/i18n/t.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import {
  EmailSendError,
  isRateLimited,
  passwordSignIn,
  sendEmailLink,
  startSocialSignIn,
  verifyEmailCode,
  type SocialProvider,
} from "./signIn.ts";
import { AuthLayout } from "./AuthLayout.tsx";
import { appName } from "./brandInfo.ts";
import { CaptchaWidget, captchaEnabled } from "./CaptchaWidget.tsx";
import { continueInBrowser } from "./desktopHandoff.ts";
import { isValidEmail } from "./emailRules.ts";
import { InboxPanel } from "./InboxPanel.tsx";
import { OneTap } from "./OneTap.tsx";
import { destinationAfterSignIn, readLoginQuery, signUpQuery } from "./intent.ts";
import { pathAfterSignIn } from "./afterSignIn.ts";
import { PROVIDER_LABEL_KEYS, PROVIDER_NAMES, SocialButtons } from "./SocialButtons.tsx";
import { useSignInSwitches } from "./useSignInSwitches.ts";

export const SIGN_IN_TIMEOUT_MS = 30_000;

class SignInTimeoutError extends Error {
  override readonly name = "SignInTimeoutError";
}

function withTimeout<T>(work: Promise<T>, ms = SIGN_IN_TIMEOUT_MS): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new SignInTimeoutError()), ms);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

function messageOf(error: unknown, t = translate): string {
  if (error instanceof SignInTimeoutError) return t("auth.request_timeout");
  if (error instanceof EmailSendError) return error.message;
  if (isRateLimited(error)) return t("auth.email_rate_limited");
  if (isApiError(error) && error.message) return error.message;
  if (error instanceof Error && error.message) return error.message;
  return t("auth.login_failed");
}

/** Signed in: where the writer goes next (a pending hand-off may first become a document). */
function SignedInRedirect({ destination }: { destination: string | null }) {
  const [target, setTarget] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void pathAfterSignIn(destination).then((path) => {
      if (live) setTarget(path);
    });
    return () => {
      live = false;
    };
  }, [destination]);
  if (!target) {
    return (
      <div className="kestro-auth-loader" role="status">
        <div className="kestro-auth-loader__spinner" aria-hidden="true" />
      </div>
    );
  }
  return <Navigate to={target} replace />;
}

export function LoginPage() {
  const t = useT();
  const location = useLocation();
  const { isAuthenticated, authReady } = useStore(authStore);
  const query = useMemo(() => readLoginQuery(location.search), [location.search]);
  const destination = destinationAfterSignIn(query, (location.state as { from?: unknown } | null)?.from);
  const switches = useSignInSwitches();
  const desktop = isDesktop();
  const challenge = captchaEnabled();

  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [captchaToken, setCaptchaToken] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [pendingConfirmation, setPendingConfirmation] = useState<string | null>(null);
  const [choosePassword, setChoosePassword] = useState(false);
  const [error, setError] = useState<string | null>(() =>
    query.error === "reset_link_expired"
      ? t("auth.reset_link_expired")
      : query.error === "link_expired"
        ? t("auth.link_expired")
        : null,
  );

  const passwordMode = switches.passwordLoginEnabled && (choosePassword || !switches.magicLinkEnabled);
  const desktopPromptInstead = desktop && challenge && !passwordMode;

  useEffect(() => {
    document.title = `${t("page.login_title")} · ${appName()}`;
  }, []);

  if (!authReady) {
    return (
      <div className="kestro-auth-loader" role="status">
        <div className="kestro-auth-loader__spinner" aria-hidden="true" />
      </div>
    );
  }
  if (isAuthenticated) return <SignedInRedirect destination={destination} />;

  const redirectTarget = destination ?? undefined;

  const socialSignIn = async (provider: SocialProvider) => {
    const title = t(PROVIDER_LABEL_KEYS[provider]);
    const inPage = async () => {
      try {
        await startSocialSignIn(provider, { entry: "login", redirect: redirectTarget });
      } catch (err) {
        showErrorToast({ title, message: err instanceof Error && err.message ? err.message : t("auth.oauth_error_fallback") });
      }
    };
    if (desktop) {
      await continueInBrowser({ entry: "login", title, providerName: PROVIDER_NAMES[provider], fallback: inPage });
    } else {
      await inPage();
    }
  };

  const sendLink = async (address: string) => {
    await withTimeout(sendEmailLink(address, { redirect: redirectTarget, captchaToken }));
  };

  const submit = async (event: React.FormEvent) => {
    event.preventDefault();
    setError(null);
    setPendingConfirmation(null);
    if (desktopPromptInstead) {
      await continueInBrowser({ entry: "login", title: t("auth.page_sign_in_title", { appName: appName() }) });
      return;
    }
    if (!isValidEmail(email)) return setError(t("auth.invalid_email"));
    if (!desktop && challenge && !captchaToken) return setError(t("auth.captcha_required"));
    if (passwordMode && !password) return setError(t("auth.password_required"));
    setBusy(true);
    try {
      if (passwordMode) {
        // Signed in, the page turns into the redirect to where the writer goes next.
        await withTimeout(passwordSignIn(email, password, SIGN_IN_TIMEOUT_MS));
      } else {
        await sendLink(email);
        setSentTo(email.trim());
      }
    } catch (err) {
      if (apiErrorCode(err) === "EMAIL_NOT_CONFIRMED") {
        setPendingConfirmation(email.trim());
        setError(t("auth.email_not_confirmed"));
      } else {
        setError(messageOf(err));
      }
    } finally {
      setBusy(false);
    }
  };

  const sendNewLink = async () => {
    if (!pendingConfirmation) return;
    setError(null);
    setBusy(true);
    try {
      await sendLink(pendingConfirmation);
      setSentTo(pendingConfirmation);
      setPendingConfirmation(null);
    } catch (err) {
      setError(messageOf(err));
    } finally {
      setBusy(false);
    }
  };

  if (sentTo) {
    return (
      <AuthLayout title={t("auth.page_sign_in_title", { appName: appName() })} card backdrop>
        <InboxPanel
          email={sentTo}
          onResend={() => sendLink(sentTo)}
          onUseDifferent={() => setSentTo(null)}
          onVerifyCode={async (code) => {
            await withTimeout(verifyEmailCode(sentTo, code));
          }}
        />
      </AuthLayout>
    );
  }

  const signUpTarget = "/register" + signUpQuery(query, destination);

  return (
    <AuthLayout
      title={t("auth.page_sign_in_title", { appName: appName() })}
      lead={t("auth.page_sign_in_sub")}
      card
      backdrop
    >
      <OneTap entry="login" redirect={destination} />
      <SocialButtons disabled={busy} onSelect={(p) => void socialSignIn(p)} />
      <div className="kestro-auth__or">
        <span>{t("auth.or_email_sign_in")}</span>
      </div>
      {error ? (
        <div role="alert" className="kestro-auth__error">
          <p>{error}</p>
          {pendingConfirmation ? (
            <button type="button" className="kestro-auth__link-button" disabled={busy} onClick={() => void sendNewLink()}>
              {t("auth.send_new_link")}
            </button>
          ) : null}
        </div>
      ) : null}
      <form className="kestro-auth__form" onSubmit={(e) => void submit(e)} noValidate>
        <label htmlFor="kestro-login-email">{t("auth.email")}</label>
        <input
          id="kestro-login-email"
          className="kestro-auth__input"
          type="email"
          autoComplete="email"
          autoFocus
          value={email}
          aria-invalid={error === t("auth.invalid_email") || undefined}
          onChange={(e) => setEmail(e.target.value)}
        />
        {passwordMode ? (
          <>
            <label htmlFor="kestro-login-password">{t("auth.password")}</label>
            <input
              id="kestro-login-password"
              className="kestro-auth__input"
              type="password"
              autoComplete="current-password"
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
            <Link className="kestro-auth__small-link" to="/auth/forgot-password">
              {t("auth.forgot_password")}
            </Link>
          </>
        ) : (
          <p className="kestro-auth__hint">{t("auth.no_password_hint")}</p>
        )}
        {desktopPromptInstead ? (
          <div className="kestro-auth__desktop-prompt">
            <p className="kestro-auth__hint">{t("auth.desktop_browser_handoff_hint")}</p>
            <button type="submit" className="kestro-auth__button kestro-auth__button--primary">
              {t("auth.continue_in_browser")}
            </button>
          </div>
        ) : (
          <>
            {!desktop && challenge ? (
              <CaptchaWidget action="login" onVerify={setCaptchaToken} onExpire={() => setCaptchaToken(null)} />
            ) : null}
            <button
              type="submit"
              className="kestro-auth__button kestro-auth__button--primary"
              disabled={busy || (!desktop && challenge && !captchaToken)}
            >
              {busy ? t("common.loading") : passwordMode ? t("auth.password_sign_in") : t("auth.email_me_link")}
            </button>
          </>
        )}
        {switches.passwordLoginEnabled && switches.magicLinkEnabled ? (
          <button
            type="button"
            className="kestro-auth__link-button"
            onClick={() => {
              setChoosePassword((v) => !v);
              setError(null);
              setPassword("");
            }}
          >
            {passwordMode ? t("auth.use_link_instead") : t("auth.use_password_instead")}
          </button>
        ) : null}
      </form>
      <p className="kestro-auth__switch">
        <Link to={signUpTarget}>{t("auth.nav_sign_up")}</Link>
      </p>
    </AuthLayout>
  );
}

export default LoginPage;
