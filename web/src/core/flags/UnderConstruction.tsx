import { t } from "../i18n/t.ts";
import "./flags.css";

/** Shown in place of a page or tool that the server has marked as under construction. */
export function UnderConstruction() {
  return (
    <section className="kestro-under-construction" role="status">
      <div className="kestro-under-construction__tile" aria-hidden="true">
        <svg width="28" height="28" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.8">
          <path d="M3 21h18M6 21V10l6-5 6 5v11M10 21v-6h4v6" strokeLinecap="round" strokeLinejoin="round" />
        </svg>
      </div>
      <p className="kestro-under-construction__kicker">{t("module.under_construction.kicker")}</p>
      <p className="kestro-under-construction__body">{t("module.under_construction.body")}</p>
    </section>
  );
}
