import { t } from "../../core/i18n/t.ts";
import "./screens.css";

export function FullscreenLoader() {
  return (
    <div className="kestro-screen" role="status" aria-label={t("page.loading")}>
      <div className="kestro-spinner" />
    </div>
  );
}
