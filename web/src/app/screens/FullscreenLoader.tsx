import { t } from "../../core/i18n/t.ts";
import "./screens.css";

export function FullscreenLoader() {
  return (
    <div className="kestro-screen" role="status" aria-label={t("page.loading")}>
      <div className="kestro-spinner" />
    </div>
  );
}

/** Placeholder in the shape of a list page while its code loads. */
export function PageSkeleton({ variant, storageKey }: { variant: "list" | "grid"; storageKey?: string }) {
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
      {Array.from({ length: 8 }, (_, i) => (
        <div key={i} className="kestro-skeleton__item" />
      ))}
    </div>
  );
}
