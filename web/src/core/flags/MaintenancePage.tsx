// Shown by the access guard while the server reports maintenance.
import { useState } from "react";
import { t } from "../i18n/t.ts";
import { signOutCompletely } from "./sessionLink.ts";
import "./flags.css";

export function MaintenancePage({ brandName, onReload = () => window.location.reload() }: { brandName: string; onReload?: () => void }) {
  const [reloading, setReloading] = useState(false);
  const [signingOut, setSigningOut] = useState(false);
  return (
    <main className="kestro-maintenance">
      <div className="kestro-maintenance__glow" aria-hidden="true" />
      <div className="kestro-maintenance__card">
        <div className="kestro-maintenance__emblem" aria-hidden="true">
          <svg width="40" height="40" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.6">
            <path d="M14.7 6.3a4 4 0 0 0-5.4 5.4L3 18l3 3 6.3-6.3a4 4 0 0 0 5.4-5.4l-2.5 2.5-2.5-2.5z" strokeLinejoin="round" />
          </svg>
        </div>
        <span className="kestro-maintenance__badge">{t("page.maintenance.badge")}</span>
        <h1>{t("page.maintenance.title")}</h1>
        <p>{t("page.maintenance.body", { brand: brandName })}</p>
        <div className="kestro-maintenance__actions">
          <button
            type="button"
            className="kestro-maintenance__primary"
            disabled={reloading}
            onClick={() => {
              setReloading(true);
              onReload();
            }}
          >
            {reloading ? t("page.maintenance.checking") : t("page.maintenance.reload")}
          </button>
          <button
            type="button"
            className="kestro-maintenance__secondary"
            disabled={signingOut}
            onClick={() => {
              setSigningOut(true);
              // Signing out at the identity service too: a local-only sign-out would be
              // undone by the next reload, which restores the identity session.
              void signOutCompletely().finally(() => setSigningOut(false));
            }}
          >
            {t("page.maintenance.sign_out")}
          </button>
        </div>
      </div>
    </main>
  );
}
