// The beta application: the outside form mounted in the page with the writer's ids.
// Without the service's token the page says so; a form that cannot start can be tried
// again; a submitted form returns to the waitlist.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef, useState } from "react";
import { Navigate, useNavigate } from "react-router";
import { useShallow } from "zustand/react/shallow";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { Button } from "../../ui/Button.tsx";
import { Loader } from "../../ui/Loader.tsx";
import { fetchWaitlistStatus } from "./betaApi.ts";
import { isWaitlisted } from "./BetaPage.tsx";
import { formServiceToken, loadFormRunner, referralCookie, type MountedForm } from "./formRunner.ts";
import "./beta.css";

export function BetaApplyPage() {
  const t = useT();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const { user, authReady } = authStore(useShallow((s) => ({ user: s.user, authReady: s.authReady })));
  usePageTitle(t("beta.apply_page_title"));
  const waitlisted = isWaitlisted(user?.betaStatus);
  const status = useQuery({ queryKey: queryKeys.beta.status, queryFn: fetchWaitlistStatus, enabled: waitlisted, staleTime: 30_000 });
  const token = formServiceToken();
  const host = useRef<HTMLDivElement>(null);
  const mounted = useRef<MountedForm | null>(null);
  const opened = useRef(false);
  const [launch, setLaunch] = useState<"idle" | "starting" | "running" | "failed">("idle");

  const start = useCallback(async () => {
    if (!token || !user || !host.current || !status.data) return;
    setLaunch("starting");
    if (!opened.current) {
      opened.current = true;
      trackEvent("beta.form_opened", { userId: user.id, mode: "embed", reason: "page_mount" });
    }
    try {
      const runner = await loadFormRunner(token);
      mounted.current?.unmount();
      mounted.current = await runner.mount(
        host.current,
        { uid: status.data.formUid ?? user.id, ref: referralCookie(), source: "beta_gate" },
        {
          onSubmit() {
            trackEvent("beta.form_completed", { userId: user.id, mode: "embed", reason: "tripetto_complete" });
            void queryClient.invalidateQueries({ queryKey: queryKeys.beta.status });
            void navigate("/beta");
          },
        },
      );
      setLaunch("running");
    } catch {
      setLaunch("failed");
    }
  }, [token, user, status.data, queryClient, navigate]);

  useEffect(() => {
    if (launch === "idle" && status.data) void start();
  }, [launch, status.data, start]);
  useEffect(() => () => mounted.current?.unmount(), []);

  if (!authReady) return <Loader fullScreen />;
  if (!user) return <Navigate to="/login" replace />;
  if (!waitlisted || user.betaStatus === "beta_active") return <Navigate to="/documents" replace />;
  if (status.data?.tripettoSubmitted) return <Navigate to="/beta" replace />;

  return (
    <main className="kb-page">
      <section className="kb-card kb-apply">
        <h1>{t("beta.apply_page_title")}</h1>
        {!token ? (
          <p className="kb-error" role="alert">
            {t("beta.error_missing_token")}
          </p>
        ) : status.isPending ? (
          <Loader />
        ) : (
          <>
            {launch === "failed" ? (
              <div className="kb-error" role="alert">
                <p>{t("beta.error_tripetto_launch")}</p>
                <Button size="sm" variant="outline" onClick={() => void start()}>
                  {t("beta.retry")}
                </Button>
              </div>
            ) : null}
            <div ref={host} className="kb-form-host" data-testid="beta-form-host" />
          </>
        )}
        <Button variant="ghost" size="sm" onClick={() => void navigate("/beta")}>
          {t("beta.back_to_waitlist")}
        </Button>
      </section>
    </main>
  );
}

export default BetaApplyPage;
