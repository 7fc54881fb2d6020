// Small presentational pieces: badge, divider, card, label, skeleton, key caps,
// tab count bubble and meter spans.
import { Label as LabelPrimitive, Separator } from "radix-ui";
import type { HTMLAttributes, LabelHTMLAttributes, ReactNode } from "react";
import "./kit.css";

export type BadgeVariant =
  | "default"
  | "secondary"
  | "destructive"
  | "outline"
  | "success"
  | "warning"
  | "info"
  | "soft_primary"
  | "soft_success"
  | "soft_warning"
  | "soft_destructive"
  | "soft_info";

export function Badge({
  variant = "default",
  size = "default",
  icon,
  children,
  className,
  ...rest
}: HTMLAttributes<HTMLSpanElement> & { variant?: BadgeVariant; size?: "default" | "sm"; icon?: ReactNode }) {
  return (
    <span className={["k-badge", className].filter(Boolean).join(" ")} data-variant={variant} data-size={size} {...rest}>
      {icon ? <span aria-hidden="true">{icon}</span> : null}
      {children}
    </span>
  );
}

export function Divider({
  level = "secondary",
  orientation = "horizontal",
  decorative = true,
}: {
  level?: "primary" | "secondary" | "tertiary" | "quaternary";
  orientation?: "horizontal" | "vertical";
  decorative?: boolean;
}) {
  return <Separator.Root className="k-divider" data-level={level} orientation={orientation} decorative={decorative} />;
}

export function Card({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={["k-card", className].filter(Boolean).join(" ")} {...rest} />;
}
export function CardHeader(props: HTMLAttributes<HTMLDivElement>) {
  return <div className="k-card__header" {...props} />;
}
export function CardTitle(props: HTMLAttributes<HTMLHeadingElement>) {
  return <h3 className="k-card__title" {...props} />;
}
export function CardDescription(props: HTMLAttributes<HTMLParagraphElement>) {
  return <p className="k-card__description" {...props} />;
}
export function CardContent(props: HTMLAttributes<HTMLDivElement>) {
  return <div className="k-card__content" {...props} />;
}
export function CardFooter(props: HTMLAttributes<HTMLDivElement>) {
  return <div className="k-card__footer" {...props} />;
}

export function Label({ className, ...rest }: LabelHTMLAttributes<HTMLLabelElement>) {
  return <LabelPrimitive.Root className={["k-label", className].filter(Boolean).join(" ")} {...rest} />;
}

export function Skeleton({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={["k-skeleton", className].filter(Boolean).join(" ")} aria-hidden="true" {...rest} />;
}

export function Kbd({ children }: { children: ReactNode }) {
  return <kbd className="k-kbd">{children}</kbd>;
}

export function KbdGroup({ keys }: { keys: readonly string[] }) {
  return (
    <span className="k-kbd-group">
      {keys.map((key, i) => (
        <Kbd key={i}>{key}</Kbd>
      ))}
    </span>
  );
}

/** A count beside a tab title; nothing for 0, negatives or no count. */
export function TabCountBubble({ count }: { count: number | null | undefined }) {
  if (typeof count !== "number" || !Number.isFinite(count) || count <= 0) return null;
  return <span className="k-count">{count}</span>;
}

/** Percent for meters: non-numbers count 0; always within 0..100. */
export function clampPercent(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return 0;
  return Math.min(100, Math.max(0, value));
}

export function MeterSpan({ percent, offset = 0, tone }: { percent: unknown; offset?: unknown; tone?: string }) {
  return (
    <span
      className="k-meter__span"
      data-tone={tone}
      style={{ left: `${clampPercent(offset)}%`, width: `${clampPercent(percent)}%` }}
    />
  );
}
