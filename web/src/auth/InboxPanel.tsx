// "Check your inbox": the webmail shortcut, a resend after a 30-second countdown, the
// code entry, and the way back to the form.
import { useEffect, useState } from "react";
import { useT } from "../core/i18n/useT.ts";
import { isRateLimited } from "./signIn.ts";
import { webmailFor } from "./emailRules.ts";

export const RESEND_COUNTDOWN_S = 30;

export function InboxPanel({
  email,
  lead,
  onResend,
  onUseDifferent,
  onVerifyCode,
}: {
  email: string;
  /** In place of "We sent a sign-in link to …". */
  lead?: string;
  onResend: () => Promise<void>;
  onUseDifferent: () => void;
  onVerifyCode?: (code: string) => Promise<void>;
}) {
  const t = useT();
  // The countdown runs against a deadline, so a throttled background tab still shows
  // the right number when it comes back.
  const [deadline, setDeadline] = useState(() => Date.now() + RESEND_COUNTDOWN_S * 1000);
  const [now, setNow] = useState(() => Date.now());
  const secondsLeft = Math.max(0, Math.ceil((deadline - now) / 1000));
  const [resendNote, setResendNote] = useState<string | null>(null);
  const [resending, setResending] = useState(false);
  const [code, setCode] = useState("");
  const [checking, setChecking] = useState(false);
  const [codeError, setCodeError] = useState<string | null>(null);
  const webmail = webmailFor(email);

  const counting = secondsLeft > 0;
  useEffect(() => {
    if (!counting) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [counting, deadline]);

  const resend = async () => {
    setResending(true);
    setResendNote(null);
    try {
      await onResend();
      setResendNote(t("auth.inbox_resent"));
      setDeadline(Date.now() + RESEND_COUNTDOWN_S * 1000);
      setNow(Date.now());
    } catch (error) {
      setResendNote(isRateLimited(error) ? t("auth.email_rate_limited") : t("auth.inbox_resend_failed"));
    } finally {
      setResending(false);
    }
  };

  const verify = async (event: React.FormEvent) => {
    event.preventDefault();
    if (!onVerifyCode || !code) return;
    setChecking(true);
    setCodeError(null);
    try {
      await onVerifyCode(code);
    } catch {
      setCodeError(t("auth.inbox_code_invalid"));
    } finally {
      setChecking(false);
    }
  };

  return (
    <section className="kestro-auth__inbox" aria-labelledby="kestro-inbox-title">
      <h2 id="kestro-inbox-title">{t("auth.inbox_title")}</h2>
      <p className="kestro-auth__lead">{lead ?? t("auth.inbox_lead", { email })}</p>
      {webmail ? (
        <a className="kestro-auth__button kestro-auth__button--primary" href={webmail.url} target="_blank" rel="noreferrer">
          {t("auth.inbox_open_mail", { provider: webmail.provider })}
        </a>
      ) : null}
      <p className="kestro-auth__hint">{t("auth.inbox_open_on_device")}</p>

      <p className="kestro-auth__resend">
        <span>{t("auth.inbox_not_arrived")}</span>{" "}
        {secondsLeft > 0 ? (
          <span>{t("auth.inbox_resend_in", { seconds: secondsLeft })}</span>
        ) : (
          <button type="button" className="kestro-auth__link-button" disabled={resending} onClick={() => void resend()}>
            {t("auth.inbox_resend")}
          </button>
        )}
      </p>
      {resendNote ? <p role="status">{resendNote}</p> : null}

      {onVerifyCode ? (
        <form className="kestro-auth__code" onSubmit={(e) => void verify(e)}>
          <label htmlFor="kestro-inbox-code">{t("auth.inbox_code_label")}</label>
          <p className="kestro-auth__hint">{t("auth.inbox_code_hint")}</p>
          <div className="kestro-auth__code-row">
            <input
              id="kestro-inbox-code"
              className="kestro-auth__input"
              inputMode="numeric"
              autoComplete="one-time-code"
              autoFocus
              placeholder={t("auth.inbox_code_placeholder")}
              value={code}
              onChange={(e) => setCode(e.target.value.replace(/\D/g, ""))}
            />
            <button type="submit" className="kestro-auth__button kestro-auth__button--primary" disabled={!code || checking}>
              {t("auth.inbox_code_submit")}
            </button>
          </div>
          {codeError ? (
            <p role="alert" className="kestro-auth__error">
              {codeError}
            </p>
          ) : null}
        </form>
      ) : null}

      <p className="kestro-auth__resend">
        <span>{t("auth.inbox_wrong_address")}</span>{" "}
        <button type="button" className="kestro-auth__link-button" onClick={onUseDifferent}>
          {t("auth.inbox_try_different")}
        </button>
      </p>
    </section>
  );
}
