import type { ReactNode } from "react";
import { useT } from "../core/i18n/useT.ts";
import "./kit.css";

/** A centred block for an empty page or list. */
export function EmptyState({
  icon,
  title,
  description,
  action,
  size = "md",
  compact = false,
  fullScreen = false,
}: {
  icon?: ReactNode;
  title: string;
  description?: string;
  action?: ReactNode;
  size?: "sm" | "md" | "lg";
  compact?: boolean;
  fullScreen?: boolean;
}) {
  return (
    <div
      className="k-empty"
      data-size={size}
      data-compact={compact ? "" : undefined}
      data-full-screen={fullScreen ? "" : undefined}
    >
      {icon ? <div className="k-empty__icon" aria-hidden="true">{icon}</div> : null}
      <p className="k-empty__title">{title}</p>
      {description ? <p className="k-empty__description">{description}</p> : null}
      {action ? <div className="k-empty__action">{action}</div> : null}
    </div>
  );
}

/** The empty state inside a tool panel, with optional suggestion chips. */
export function PanelEmptyState({
  icon,
  title,
  description,
  suggestions = [],
  action,
  variant = "dashed",
}: {
  icon?: ReactNode;
  title: string;
  description?: string;
  suggestions?: readonly { label: string; onClick: () => void }[];
  action?: ReactNode;
  variant?: "dashed" | "card" | "plain";
}) {
  return (
    <div className="k-panel-empty" data-variant={variant}>
      {icon ? <div className="k-empty__icon" aria-hidden="true">{icon}</div> : null}
      <p className="k-empty__title">{title}</p>
      {description ? <p className="k-empty__description">{description}</p> : null}
      {suggestions.length > 0 ? (
        <div className="k-panel-empty__chips">
          {suggestions.slice(0, 4).map((s) => (
            <button key={s.label} type="button" className="k-chip" onClick={s.onClick}>
              {s.label}
            </button>
          ))}
        </div>
      ) : null}
      {action ? <div className="k-empty__action">{action}</div> : null}
    </div>
  );
}

/** A tool whose code is not in this build: says so in place of its panel. */
export function NotBuiltYet({ icon, title }: { icon: ReactNode; title: string }) {
  const t = useT();
  return <EmptyState icon={icon} title={t("layout.not_built_yet_title", { module: title })} description={t("layout.not_built_yet_body")} />;
}
