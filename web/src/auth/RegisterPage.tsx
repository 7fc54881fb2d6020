// "/register": sign-up by e-mail link or password, or with a social account. A new
// account that must confirm first sees "Check your email"; an address that already
// has an account gets a sign-in link instead; a new account with a session goes
// straight on (to onboarding, a chosen plan or the documents).
import { useEffect, useMemo, useState } from "react";
import { Link, Navigate, useLocation, useNavigate } from "react-router";
import { useStore } from "zustand";
import { gaEvent, trackEvent } from "../core/analytics/analytics.ts";
import { heldAffiliateClickId, sessionAttributionFields } from "../core/analytics/attribution.ts";
import { apiErrorCode, isApiError } from "../core/api/apiError.ts";
import { showErrorToast } from "../core/api/errorToast.ts";
import { isDesktop } from "../core/desktop/nativeBridge.ts";
import { useRuntimeConfig } from "../core/flags/hooks.ts";
import { isCompactViewport, onboardingRequired } from "../core/flags/onboardingRules.ts";
import { runtimeSwitch } from "../core/flags/runtimeConfig.ts";
import { signOutCompletely } from "../core/flags/sessionLink.ts";
import { supportedLanguages } from "../core/i18n/languages.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { loadProfile, reportSessionStarted } from "../core/session/sessionCalls.ts";
import { planInfo } from "../billing/index.ts";
import { applyToolHandoff, readPendingHandoff } from "../onboarding/index.ts";
import { AuthField, AuthLayout, AuthLoader, MethodToggle } from "./AuthLayout.tsx";
import { appName } from "./brandInfo.ts";
import { CaptchaWidget, captchaEnabled } from "./CaptchaWidget.tsx";
import { continueInBrowser } from "./desktopHandoff.ts";
import { isValidEmail, MIN_PASSWORD_LENGTH, webmailFor } from "./emailRules.ts";
import { InboxPanel } from "./InboxPanel.tsx";
import { OneTap } from "./OneTap.tsx";
import { registerAccount, type RegisterBody } from "./recoveryCalls.ts";
import {
  destinationAfterRegistration,
  handoffQuote,
  intentDestination,
  readRegisterQuery,
  referralCodeFor,
  referralCookieToWrite,
  type RegisterQuery,
} from "./registration.ts";
import { installSession, isRateLimited, startSocialSignIn, type SocialProvider } from "./signIn.ts";
import { PROVIDER_LABEL_KEYS, PROVIDER_NAMES, SocialButtons } from "./SocialButtons.tsx";
import { useSignInSwitches } from "./useSignInSwitches.ts";

type Outcome = { kind: "already_registered"; email: string } | { kind: "confirm_pending"; email: string } | { kind: "mobile_ready"; password: boolean };

function usd(amount: number): string {
  return `$${amount}`;
}

function failureMessage(error: unknown, t: (key: string) => string): string {
  if (isRateLimited(error)) return t("auth.email_rate_limited");
  if (apiErrorCode(error) === "INVITE_CODE_REQUIRED") return t("auth.invite_code_required");
  if (isApiError(error) && error.message) return error.message;
  if (error instanceof Error && error.message) return error.message;
  return t("auth.register_failed");
}

function loginLink(search: string): string {
  const keep = new URLSearchParams();
  const from = new URLSearchParams(search);
  for (const key of ["plan", "cycle", "pack", "source", "return_to", "checkout"]) {
    const value = from.get(key);
    if (value) keep.set(key, value);
  }
  const text = keep.toString();
  return text ? `/login?${text}` : "/login";
}

function Objections() {
  const t = useT();
  const spark = planInfo("spark");
  const pro = planInfo("pro");
  const items: [string, string][] = [
    ["auth.objection_card_q", t("auth.objection_card_a")],
    [
      "auth.objection_price_q",
      t("auth.objection_price_a", {
        sparkMonthly: usd(spark.monthlyUsd),
        sparkAnnual: usd(spark.annualUsd),
        proMonthly: usd(pro.monthlyUsd),
        proAnnual: usd(pro.annualUsd),
      }),
    ],
    ["auth.objection_similarity_q", t("auth.objection_similarity_a")],
    ["auth.objection_languages_q", t("auth.objection_languages_a", { count: supportedLanguages.length })],
  ];
  return (
    <aside className="kestro-auth__objections" aria-labelledby="kestro-objections">
      <h2 id="kestro-objections">{t("auth.objections_heading")}</h2>
      <dl>
        {items.map(([question, answer]) => (
          <div key={question}>
            <dt>{t(question)}</dt>
            <dd>{answer}</dd>
          </div>
        ))}
      </dl>
    </aside>
  );
}

function ConfirmPending({ email, mobile }: { email: string; mobile: boolean }) {
  const t = useT();
  const webmail = webmailFor(email);
  return (
    <section className="kestro-auth__inbox" aria-labelledby="kestro-confirm-title">
      <h2 id="kestro-confirm-title">{t("auth.confirm_title")}</h2>
      <p className="kestro-auth__lead">{t("auth.confirm_lead")}</p>
      <p className="kestro-auth__signed-in-as">{email}</p>
      {webmail ? (
        <a className="kestro-auth__button kestro-auth__button--primary" href={webmail.url} target="_blank" rel="noreferrer">
          {t("auth.inbox_open_mail", { provider: webmail.provider })}
        </a>
      ) : null}
      <p className="kestro-auth__hint">{t("auth.confirm_pending")}</p>
      {mobile ? <p className="kestro-auth__hint">{t("auth.mobile_confirm_then_return")}</p> : null}
    </section>
  );
}

export function RegisterPage() {
  const t = useT();
  const location = useLocation();
  const navigate = useNavigate();
  const { isAuthenticated, authReady, user } = useStore(authStore);
  const query = useMemo(() => readRegisterQuery(location.search), [location.search]);
  const switches = useSignInSwitches();
  const runtime = useRuntimeConfig();
  const desktop = isDesktop();
  const challenge = captchaEnabled();
  const trialThroughOnboarding = runtimeSwitch(runtime, "trialEnabled") && !isCompactViewport();
  const intent = intentDestination(query, { trialThroughOnboarding });

  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [choosePassword, setChoosePassword] = useState(false);
  const [captchaToken, setCaptchaToken] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<{ text: string; short?: boolean } | null>(null);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [registeredHere, setRegisteredHere] = useState(false);
  // Text handed over from a marketing tool, waiting to become the writer's first document.
  const [handoff] = useState(() => readPendingHandoff());
  const [emailTouched, setEmailTouched] = useState(false);
  const home = () => (onboardingRequired(authStore.getState().user) ? "/onboarding" : "/documents");

  const bothMethods = switches.passwordLoginEnabled && switches.magicLinkEnabled;
  const passwordForm = (switches.passwordLoginEnabled && choosePassword) || !switches.magicLinkEnabled || query.mobile;
  const desktopPromptInstead = desktop && challenge;
  const method = passwordForm ? "password" : "passwordless";

  useEffect(() => {
    document.title = `${t("page.register_title")} · ${appName()}`;
  }, [t]);

  if (!authReady) {
    return <AuthLoader />;
  }
  if (isAuthenticated && !registeredHere && handoff) {
    return (
      <AuthLayout title={t("auth.handoff_title")} lead={t("auth.handoff_body")} card backdrop>
        <blockquote className="kestro-auth__quote">{handoffQuote(handoff.text)}</blockquote>
        <button
          type="button"
          className="kestro-auth__button kestro-auth__button--primary"
          onClick={() => void applyToolHandoff().then((path) => navigate(path ?? home(), { replace: true }))}
        >
          {t("auth.handoff_open")}
        </button>
        <button type="button" className="kestro-auth__link-button" onClick={() => navigate("/documents", { replace: true })}>
          {t("auth.handoff_skip")}
        </button>
      </AuthLayout>
    );
  }
  if (isAuthenticated && !registeredHere) {
    if (intent) return <Navigate to={intent} replace />;
    return (
      <AuthLayout title={t("auth.already_signed_in_title")} lead={t("auth.already_signed_in_lead")} card backdrop>
        <p className="kestro-auth__signed-in-as">{user?.email}</p>
        <button type="button" className="kestro-auth__button kestro-auth__button--primary" onClick={() => navigate("/documents")}>
          {t("auth.already_signed_in_continue")}
        </button>
        <button type="button" className="kestro-auth__link-button" onClick={() => void signOutCompletely()}>
          {t("auth.already_signed_in_switch")}
        </button>
      </AuthLayout>
    );
  }

  const reject = (reason: string, text: string, short = false) => {
    trackEvent("signup.failed", { reason, method });
    gaEvent("signup_rejected", { reason });
    setError({ text, short });
  };

  const socialSignIn = async (provider: SocialProvider) => {
    gaEvent("signup_start", { provider });
    gaEvent("signup_submit", { provider });
    const title = t(PROVIDER_LABEL_KEYS[provider]);
    if (desktop) {
      await continueInBrowser({ entry: "register", title, providerName: PROVIDER_NAMES[provider] });
      return;
    }
    try {
      await startSocialSignIn(provider, { entry: "register", redirect: intent, inviteCode: null });
    } catch (err) {
      showErrorToast({ title, message: err instanceof Error && err.message ? err.message : t("auth.oauth_error_fallback") });
    }
  };

  const finishWithTokens = async (tokens: { accessToken: string; refreshToken: string }, eligible: boolean) => {
    setRegisteredHere(true);
    await installSession(tokens);
    authStore.getState().setAccessToken(tokens.accessToken);
    void reportSessionStarted("email");
    if (eligible) gaEvent("sign_up", { method: passwordForm ? "email_password" : "email_passwordless" });
    await loadProfile(tokens.accessToken);
    const profile = authStore.getState().user;
    const destination = destinationAfterRegistration(query, { onboardingRequired: onboardingRequired(profile), trialThroughOnboarding });
    // With nothing else asked for, the handed-over text becomes the first document.
    const handedOver = handoff && !query.plan && !query.pack && !query.returnTo ? await applyToolHandoff() : null;
    navigate(handedOver ?? destination, { replace: true });
  };

  const send = async (address: string, pass: string | null) => {
    const body: RegisterBody = { email: address, ...sessionAttributionFields() };
    if (pass !== null) body.password = pass;
    const referral = referralCodeFor(query.ref, document.cookie);
    if (referral) body.referralCode = referral;
    const affiliate = heldAffiliateClickId();
    if (affiliate) body.affiliateClickId = affiliate;
    if (captchaToken) body.captchaToken = captchaToken;
    if (intent && !query.mobile) body.redirectPath = intent;
    return registerAccount(body);
  };

  const submit = async (event: React.FormEvent) => {
    event.preventDefault();
    setError(null);
    if (desktopPromptInstead) {
      await continueInBrowser({ entry: "register", title: t("auth.page_sign_up_title", { appName: appName() }) });
      return;
    }
    if (!isValidEmail(email)) return reject("invalid_email", t("auth.invalid_email"));
    if (passwordForm && !password) return reject("password_required", t("auth.password_required"));
    if (passwordForm && password.length < MIN_PASSWORD_LENGTH) return reject("password_short", t("auth.password_short"), true);
    if (challenge && !captchaToken) return reject("captcha_required", t("auth.captcha_required"));
    setBusy(true);
    gaEvent("signup_submit", { method: passwordForm ? "password" : "email" });
    const cookie = referralCookieToWrite(query.ref, document.cookie, window.location.protocol === "https:");
    if (cookie) document.cookie = cookie;
    const address = email.trim();
    try {
      const answer = await send(address, passwordForm ? password : null);
      if (answer.magicLinkSent) {
        setOutcome({ kind: "already_registered", email: address });
      } else if (!answer.tokens) {
        if (answer.signupEventEligible) gaEvent("sign_up", { method: passwordForm ? "email_password" : "email_passwordless" });
        setOutcome({ kind: "confirm_pending", email: address });
      } else if (query.mobile) {
        setOutcome({ kind: "mobile_ready", password: passwordForm });
      } else {
        await finishWithTokens(answer.tokens, answer.signupEventEligible === true);
      }
    } catch (err) {
      setRegisteredHere(false);
      setError({ text: failureMessage(err, t) });
    } finally {
      setBusy(false);
    }
  };

  const title = handoff ? t("auth.handoff_title") : t("auth.page_sign_up_title", { appName: appName() });
  const showPassword = passwordForm && (!handoff || emailTouched || email !== "");

  if (outcome?.kind === "already_registered") {
    return (
      <AuthLayout title={title} card backdrop>
        {query.mobile ? (
          <p className="kestro-auth__lead">{t("auth.mobile_existing_account")}</p>
        ) : (
          <InboxPanel
            email={outcome.email}
            lead={t("auth.inbox_already_registered", { email: outcome.email })}
            onResend={async () => void (await send(outcome.email, null))}
            onUseDifferent={() => setOutcome(null)}
          />
        )}
      </AuthLayout>
    );
  }
  if (outcome?.kind === "confirm_pending") {
    return (
      <AuthLayout title={title} card backdrop>
        <ConfirmPending email={outcome.email} mobile={query.mobile} />
      </AuthLayout>
    );
  }
  if (outcome?.kind === "mobile_ready") {
    return (
      <AuthLayout title={t("auth.mobile_ready_title")} lead={t(outcome.password ? "auth.mobile_ready_lead" : "auth.mobile_ready_lead_code")} card backdrop>
        <p className="kestro-auth__hint">{t("auth.mobile_ready_hint")}</p>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout
      title={title}
      lead={handoff ? t("auth.handoff_body") : t("auth.page_sign_up_sub")}
      card
      backdrop
      side={query.mobile || handoff ? undefined : <Objections />}
    >
      {handoff ? <blockquote className="kestro-auth__quote">{handoffQuote(handoff.text)}</blockquote> : null}
        {error ? (
          <div role="alert" className="kestro-auth__error">
            <p>{error.text}</p>
            {error.short && bothMethods ? (
              <button type="button" className="kestro-auth__link-button" onClick={() => setChoosePassword(false)}>
                {t("auth.use_link_instead")}
              </button>
            ) : null}
          </div>
        ) : null}
        {query.mobile ? null : (
          <>
            <OneTap entry="register" redirect={intent} />
            <SocialButtons disabled={busy} onSelect={(p) => void socialSignIn(p)} />
            <div className="kestro-auth__or">
              <span>{t("auth.or_email_sign_up")}</span>
            </div>
          </>
        )}
        <form className="kestro-auth__form" onSubmit={(e) => void submit(e)} noValidate>
          <div className="kestro-auth__field-group" onFocus={() => setEmailTouched(true)}>
            <AuthField id="kestro-register-email" label={t("auth.email")} type="email" autoComplete="email" autoFocus value={email} onChange={setEmail} />
          </div>
          {showPassword ? (
            <>
              <AuthField
                id="kestro-register-password"
                label={t("auth.password")}
                type="password"
                autoComplete="new-password"
                value={password}
                onChange={setPassword}
              />
              <p className="kestro-auth__hint">{t("auth.password_hint")}</p>
            </>
          ) : (
            <p className="kestro-auth__hint">{t("auth.no_password_confirm_hint")}</p>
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
              {challenge ? <CaptchaWidget action="signup" onVerify={setCaptchaToken} onExpire={() => setCaptchaToken(null)} /> : null}
              <button type="submit" className="kestro-auth__button kestro-auth__button--primary" disabled={busy}>
                {busy ? t("common.loading") : handoff ? t("auth.handoff_open") : t("auth.submit_sign_up")}
              </button>
              {handoff ? <p className="kestro-auth__hint">{t("auth.objection_card_a")}</p> : null}
            </>
          )}
          {bothMethods && !query.mobile ? (
            <MethodToggle
              passwordMode={passwordForm}
              passwordLabel={t("auth.use_password_instead_signup")}
              onToggle={() => {
                setChoosePassword((v) => !v);
                setError(null);
                setPassword("");
              }}
            />
          ) : null}
        </form>
        {query.mobile ? null : (
          <p className="kestro-auth__switch">
            {t("auth.already_have_account")} <Link to={loginLink(location.search)}>{t("auth.nav_sign_in")}</Link>
          </p>
        )}
    </AuthLayout>
  );
}

export type { RegisterQuery };
export default RegisterPage;
