// The error element of every top-level route: a stale chunk shows "updating" while
// recovery decides whether to reload; anything else shows the crash screen.
import { useEffect, useState } from "react";
import { useRouteError } from "react-router";
import { t } from "../../core/i18n/t.ts";
import { useBrandInfo } from "../deps.ts";
import { reportRenderError } from "../reportError.ts";
import { RELOAD_WAIT_MS, staleChunkRecovery } from "../staleChunkRecovery.ts";
import { CrashScreen } from "./CrashScreen.tsx";
import "./screens.css";

type View = "updating" | "unavailable" | "failed";

export function RouteErrorScreen() {
  const error = useRouteError();
  return <RouteErrorView error={error} />;
}

export function RouteErrorView({ error }: { error: unknown }) {
  const chunk = staleChunkRecovery.isChunkError(error);
  const [view, setView] = useState<View>(chunk ? "updating" : "failed");

  useEffect(() => {
    if (!chunk) {
      reportRenderError(error, { boundary: "router" });
      return;
    }
    let gone = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const giveUp = () => {
      if (gone) return;
      reportRenderError(error, { boundary: "router" });
      setView("unavailable");
    };
    void staleChunkRecovery.recoverFromRouter(error).then((answer) => {
      if (answer === "reloading") timer = setTimeout(giveUp, RELOAD_WAIT_MS);
      else giveUp();
    });
    return () => {
      gone = true;
      clearTimeout(timer);
    };
  }, [error, chunk]);

  const manualReload = () => staleChunkRecovery.manualReload(error);
  if (view === "updating") return <UpdatingView />;
  if (view === "unavailable") return <UnavailableView onReload={manualReload} />;
  return <CrashScreen onReload={manualReload} />;
}

function UpdatingView() {
  const brand = useBrandInfo();
  return (
    <main className="kestro-screen">
      <div className="kestro-screen__card" role="status">
        <div className="kestro-spinner" />
        <h1>{t("page.updating.title", { brand: brand.name })}</h1>
        <p>{t("page.updating.body")}</p>
      </div>
    </main>
  );
}

function UnavailableView({ onReload }: { onReload: () => Promise<void> }) {
  const brand = useBrandInfo();
  const [busy, setBusy] = useState(false);
  const offline = typeof navigator !== "undefined" && navigator.onLine === false;
  return (
    <main className="kestro-screen">
      <div className="kestro-screen__card" role="alert">
        <h1>{t("page.unavailable.title")}</h1>
        <p>{offline ? t("page.unavailable.offline") : t("page.unavailable.body")}</p>
        <div className="kestro-screen__actions">
          <button
            type="button"
            className="kestro-screen__button kestro-screen__button--primary"
            disabled={busy}
            onClick={() => {
              setBusy(true);
              void onReload().finally(() => setBusy(false));
            }}
          >
            {t("page.reload")}
          </button>
          <a className="kestro-screen__button" href={`mailto:${brand.supportEmail}`}>
            {t("page.contact_support")}
          </a>
        </div>
      </div>
    </main>
  );
}
