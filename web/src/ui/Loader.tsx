import { useT } from "../core/i18n/useT.ts";
import "./kit.css";

/** A spinner, announced politely; labelled "Loading" unless a message is given. */
export function Loader({
  message,
  size = "md",
  fullScreen = false,
}: {
  message?: string;
  size?: "sm" | "md" | "lg";
  fullScreen?: boolean;
}) {
  const t = useT();
  return (
    <div className="k-loader" data-size={size} data-full-screen={fullScreen ? "" : undefined} role="status" aria-live="polite">
      <span className="k-spinner" aria-hidden="true" />
      {message ? <span className="k-loader__message">{message}</span> : <span className="k-visually-hidden">{t("ui.loading")}</span>}
    </div>
  );
}

/** The bare spinner used inline in tool panels. */
export function Spinner() {
  const t = useT();
  return <span className="k-spinner" role="status" aria-label={t("ui.loading")} />;
}
