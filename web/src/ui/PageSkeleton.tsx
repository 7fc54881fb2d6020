import { useT } from "../core/i18n/useT.ts";
import "./skeleton.css";

/** Placeholder in the shape of a list page while its code loads: header, figures, toolbar, then rows or tiles. */
export function PageSkeleton({ variant, storageKey }: { variant: "list" | "grid"; storageKey?: string }) {
  const t = useT();
  let shape = variant;
  if (storageKey) {
    try {
      const stored = window.localStorage.getItem(storageKey);
      if (stored === "list" || stored === "grid") shape = stored;
    } catch {
      // Storage unavailable: keep the page's default view.
    }
  }
  return (
    <div className={`kestro-skeleton kestro-skeleton--${shape}`} role="status" aria-label={t("page.loading")}>
      <div className="kestro-skeleton__header" />
      <div className="kestro-skeleton__figures">
        {Array.from({ length: 3 }, (_, i) => (
          <div key={i} className="kestro-skeleton__figure" />
        ))}
      </div>
      <div className="kestro-skeleton__toolbar" />
      <div className="kestro-skeleton__items">
        {Array.from({ length: 8 }, (_, i) => (
          <div key={i} className="kestro-skeleton__item" />
        ))}
      </div>
    </div>
  );
}
