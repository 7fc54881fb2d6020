import { useState } from "react";
import { t } from "../../core/i18n/t.ts";
import { useBrandInfo } from "../deps.ts";
import "./screens.css";

/** Reloads the current path without its query or fragment. */
function reloadPath(): void {
  window.location.assign(window.location.pathname);
}

export function CrashScreen({ onReload }: { onReload?: () => Promise<void> | void }) {
  const brand = useBrandInfo();
  const [busy, setBusy] = useState(false);
  const reload = async () => {
    setBusy(true);
    try {
      await (onReload ?? reloadPath)();
    } finally {
      setBusy(false);
    }
  };
  return (
    <main className="kestro-screen" role="alert">
      <div className="kestro-screen__card">
        <h1>{t("page.crash.title")}</h1>
        <p>{t("page.crash.body")}</p>
        <div className="kestro-screen__actions">
          <button type="button" className="kestro-screen__button kestro-screen__button--primary" disabled={busy} onClick={reload}>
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
