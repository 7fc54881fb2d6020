// The beta page: where the guard sends waitlisted writers and those whose address is
// not confirmed. Three ways in: confirm the address, tell us how you write, or redeem
// an invite code (typed in any case, sent in upper case).
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Check } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Navigate, useNavigate } from "react-router";
import { useShallow } from "zustand/react/shallow";
import { apiClient } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { useBrand, BrandLogo } from "../../core/brand/BrandContext.tsx";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { runtimeSwitch } from "../../core/flags/runtimeConfig.ts";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { signOut } from "../../core/session/sessionCalls.ts";
import { Button } from "../../ui/Button.tsx";
import { Loader } from "../../ui/Loader.tsx";
import { activateBeta, fetchWaitlistStatus, redeemAssignedInvite, redeemInvite, type RedeemOutcome } from "./betaApi.ts";
import "./beta.css";

export const isWaitlisted = (status: string | null | undefined) => status === "beta_waitlist" || status === "beta_applied";

function Step({ done, title, children }: { done: boolean; title: string; children?: React.ReactNode }) {
  const t = useT();
  return (
    <li className="kb-step" data-done={done || undefined}>
      <span className="kb-step__mark" aria-hidden="true">
        {done ? <Check size={14} /> : null}
      </span>
      <div className="kb-step__main">
        <p className="kb-step__title">
          {title} {done ? <span className="kb-step__done">{t("beta.step_done")}</span> : null}
        </p>
        {done ? null : children}
      </div>
    </li>
  );
}

export function BetaPage() {
  const t = useT();
  const brand = useBrand();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const runtime = useRuntimeConfig();
  const { user, authReady } = authStore(useShallow((s) => ({ user: s.user, authReady: s.authReady })));
  const waitlisted = isWaitlisted(user?.betaStatus);
  const confirmed = user?.emailVerified === true;
  const status = useQuery({ queryKey: queryKeys.beta.status, queryFn: fetchWaitlistStatus, enabled: waitlisted, staleTime: 30_000, refetchInterval: 60_000 });
  const [code, setCode] = useState("");
  const [redeem, setRedeem] = useState<{ sending: boolean; outcome: RedeemOutcome | null }>({ sending: false, outcome: null });
  const [resend, setResend] = useState<"idle" | "sending" | "sent" | "failed">("idle");
  const assignedTried = useRef(false);

  // Once per visit, a confirmed waitlisted writer may already hold an invite from the team.
  useEffect(() => {
    if (!waitlisted || !confirmed || assignedTried.current) return;
    assignedTried.current = true;
    void redeemAssignedInvite().then(
      async (activated) => {
        if (!activated) return;
        await activateBeta();
        void navigate("/onboarding", { replace: true });
      },
      () => {},
    );
  }, [waitlisted, confirmed, navigate]);

  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState === "visible") void queryClient.invalidateQueries({ queryKey: queryKeys.beta.status });
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => document.removeEventListener("visibilitychange", onVisible);
  }, [queryClient]);

  if (!authReady) return <Loader fullScreen />;
  if (!user) return <Navigate to="/login" replace />;
  if (!runtimeSwitch(runtime, "betaModeEnabled") || (!waitlisted && confirmed)) return <Navigate to="/documents" replace />;

  const submit = async () => {
    setRedeem({ sending: true, outcome: null });
    const outcome = await redeemInvite(code);
    setRedeem({ sending: false, outcome });
    if (outcome === "activated") {
      await activateBeta();
      void navigate("/onboarding");
    }
  };

  const sendLink = async () => {
    setResend("sending");
    try {
      await apiClient.post(apiEndpoints.auth.passwordlessResend);
      setResend("sent");
    } catch {
      setResend("failed");
    }
  };

  const s = status.data;
  const applied = user.betaStatus === "beta_applied" || s?.tripettoSubmitted === true;
  const codePrefix = brand.key.toUpperCase();

  return (
    <main className="kb-page">
      <header className="kb-top">
        <BrandLogo size="md" />
        <Button variant="ghost" size="sm" onClick={() => void signOut()}>
          {t("header.sign_out")}
        </Button>
      </header>
      <section className="kb-hero">
        <span className="kb-badge">{t("beta.badge_closed")}</span>
        <h1>{t("beta.headline")}</h1>
        <p>{t("beta.description", { brand: brand.name })}</p>
        {s?.position !== null && s?.position !== undefined ? (
          <p className="kb-position">
            {t("beta.queue_position", { position: s.position })}
            {s.totalWaiting !== null ? ` / ${s.totalWaiting}` : ""}
          </p>
        ) : null}
      </section>
      <section className="kb-card">
        <h2>{t("beta.card_title", { brand: brand.name })}</h2>
        <p className="kb-muted">{t("beta.card_lead")}</p>
        <ol className="kb-steps">
          <Step done={confirmed} title={t("beta.confirm_title")}>
            <p className="kb-muted">{t("beta.confirm_hint")}</p>
            <Button size="sm" variant="outline" disabled={resend === "sending"} onClick={() => void sendLink()}>
              {t(resend === "sending" ? "beta.resend_sending" : "beta.resend")}
            </Button>
            {resend === "sent" ? <p className="kb-ok">{t("beta.resend_sent")}</p> : null}
            {resend === "failed" ? <p className="kb-error">{t("beta.resend_failed")}</p> : null}
          </Step>
          <Step done={applied} title={t("beta.apply_title")}>
            <p className="kb-muted">
              {t("beta.apply_lead")} {t("beta.apply_hint")}
            </p>
            <Button size="sm" variant="soft_primary" onClick={() => void navigate("/beta/apply")}>
              {t("beta.apply_cta_soon")}
            </Button>
          </Step>
          <Step done={false} title={t("beta.code_title")}>
            <p className="kb-muted">
              {t("beta.code_lead", { brand: codePrefix })}
              {confirmed ? "" : ` ${t("beta.code_confirm_first")}`}
            </p>
            <form
              className="kb-code"
              onSubmit={(e) => {
                e.preventDefault();
                void submit();
              }}
            >
              <input
                className="k-input kb-code__input"
                value={code}
                onChange={(e) => setCode(e.target.value.toUpperCase())}
                placeholder={t("beta.invite_placeholder", { codePrefix })}
                autoComplete="off"
                aria-label={t("beta.code_title")}
                aria-invalid={redeem.outcome === "invalid" || redeem.outcome === "empty" || undefined}
              />
              <Button type="submit" size="sm" disabled={redeem.sending}>
                {t(redeem.sending ? "common.loading" : "beta.invite_submit")}
              </Button>
            </form>
            {redeem.outcome === "invalid" || redeem.outcome === "empty" ? <p className="kb-error" role="alert">{t("beta.invite_error")}</p> : null}
            {redeem.outcome === "failed" ? (
              <p className="kb-error" role="alert">
                {t("beta.invite_failed")}
              </p>
            ) : null}
          </Step>
        </ol>
      </section>
      <footer className="kb-foot">{t("beta.queue_counter", { count: s?.totalWaiting ?? 0 })}</footer>
    </main>
  );
}

export default BetaPage;
