// Pieces that show amounts: the segmented progress bar, the usage panel (rows with
// bars coloured by urgency) and the stat card (a small label over a value).
import type { ReactNode } from "react";
import { clampPercent } from "./basics.tsx";
import "./figures.css";

export type Tone = "primary" | "success" | "warning" | "error" | "info" | "neutral";

export interface ProgressSegment {
  id: string;
  /** Share of the whole bar, 0..100 (clamped; non-numbers count 0). */
  percent: number;
  tone?: Tone;
  label?: string;
}

/**
 * One bar made of segments, each at least `minSegmentPx` wide while it has any share,
 * so a small part stays visible. The label names the whole for assistive technology.
 */
export function SegmentedProgress({
  segments,
  label,
  minSegmentPx = 6,
}: {
  segments: readonly ProgressSegment[];
  label: string;
  minSegmentPx?: number;
}) {
  const shown = segments.filter((s) => clampPercent(s.percent) > 0);
  const total = Math.min(100, shown.reduce((sum, s) => sum + clampPercent(s.percent), 0));
  return (
    <div className="k-segments" role="meter" aria-label={label} aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(total)}>
      {shown.map((s) => (
        <span
          key={s.id}
          className="k-segments__part"
          data-tone={s.tone ?? "primary"}
          title={s.label}
          style={{ flexBasis: `${clampPercent(s.percent)}%`, minWidth: minSegmentPx }}
        />
      ))}
    </div>
  );
}

export type Urgency = "default" | "warning" | "urgent" | "exhausted";

export interface UsageRow {
  id: string;
  label: string;
  used: number;
  /** Nothing: no limit (the row shows the amount used, without a bar). */
  limit: number | null;
  urgency?: Urgency;
}

/** The urgency a row gets from its share when the caller names none. */
export function urgencyOf(used: number, limit: number | null): Urgency {
  if (limit === null || limit <= 0) return "default";
  const share = used / limit;
  if (share >= 1) return "exhausted";
  if (share >= 0.9) return "urgent";
  if (share >= 0.75) return "warning";
  return "default";
}

export function UsagePanel({ title, rows, locale }: { title?: string; rows: readonly UsageRow[]; locale?: string }) {
  const number = new Intl.NumberFormat(locale);
  return (
    <section className="k-usage" aria-label={title}>
      {title ? <h3 className="k-usage__title">{title}</h3> : null}
      <ul className="k-usage__rows">
        {rows.map((row) => {
          const urgency = row.urgency ?? urgencyOf(row.used, row.limit);
          const percent = row.limit && row.limit > 0 ? clampPercent((row.used / row.limit) * 100) : 0;
          return (
            <li key={row.id} className="k-usage__row" data-urgency={urgency}>
              <span className="k-usage__label">{row.label}</span>
              <span className="k-usage__amount">
                {row.limit === null ? number.format(row.used) : `${number.format(row.used)} / ${number.format(row.limit)}`}
              </span>
              {row.limit === null ? null : (
                <span className="k-usage__bar" aria-hidden="true">
                  <span className="k-usage__fill" style={{ width: `${percent}%` }} />
                </span>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}

export function StatCard({ label, value, hint }: { label: string; value: ReactNode; hint?: ReactNode }) {
  return (
    <div className="k-stat">
      <span className="k-stat__label">{label}</span>
      <span className="k-stat__value">{value}</span>
      {hint ? <span className="k-stat__hint">{hint}</span> : null}
    </div>
  );
}
