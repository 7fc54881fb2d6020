// The tool illustrations (a small enamel tile per tool) and the panel hero at the top
// of a tool panel: illustration, a metric gauge with pips, heading, description,
// figures and actions.
import type { ReactNode } from "react";
import {
  Award,
  FileSearch,
  Gauge,
  Languages,
  LayoutTemplate,
  MessageSquare,
  Quote,
  Repeat2,
  Sparkles,
  SpellCheck,
  Telescope,
  type LucideIcon,
} from "lucide-react";
import type { Tone } from "./figures.tsx";
import "./figures.css";

export type ToolName =
  | "translate"
  | "paraphrase"
  | "grammar"
  | "citations"
  | "comments"
  | "review"
  | "certificate"
  | "score"
  | "templates"
  | "research"
  | "cowriter";

const TOOLS: Record<ToolName, { icon: LucideIcon; tone: Tone }> = {
  translate: { icon: Languages, tone: "info" },
  paraphrase: { icon: Repeat2, tone: "primary" },
  grammar: { icon: SpellCheck, tone: "success" },
  citations: { icon: Quote, tone: "warning" },
  comments: { icon: MessageSquare, tone: "info" },
  review: { icon: FileSearch, tone: "error" },
  certificate: { icon: Award, tone: "warning" },
  score: { icon: Gauge, tone: "success" },
  templates: { icon: LayoutTemplate, tone: "neutral" },
  research: { icon: Telescope, tone: "info" },
  cowriter: { icon: Sparkles, tone: "primary" },
};

export const TOOL_NAMES = Object.keys(TOOLS) as ToolName[];

/** Decorative: the panel's heading names the tool. */
export function ToolIllustration({ tool, size = "md" }: { tool: ToolName; size?: "sm" | "md" | "lg" }) {
  const { icon: Icon, tone } = TOOLS[tool];
  return (
    <span className="k-illustration" data-tone={tone} data-size={size} data-tool={tool} aria-hidden="true">
      <Icon strokeWidth={2} />
    </span>
  );
}

export interface HeroGauge {
  /** Filled pips: the value scaled to `pips` and rounded; clamped to 0..pips. */
  value: number;
  max: number;
  pips?: number;
  /** Read out and shown beside the pips, e.g. "72 / 100". */
  label: string;
}

export function PanelHero({
  tool,
  heading,
  description,
  gauge,
  figures,
  actions,
}: {
  tool: ToolName;
  heading: string;
  description?: ReactNode;
  gauge?: HeroGauge;
  figures?: ReactNode;
  actions?: ReactNode;
}) {
  const pips = gauge?.pips ?? 5;
  const filled = gauge && gauge.max > 0 ? Math.min(pips, Math.max(0, Math.round((gauge.value / gauge.max) * pips))) : 0;
  return (
    <section className="k-hero" data-tone={TOOLS[tool].tone} aria-label={heading}>
      <ToolIllustration tool={tool} size="lg" />
      <div className="k-hero__text">
        <h2 className="k-hero__heading">{heading}</h2>
        {description ? <p className="k-hero__description">{description}</p> : null}
        {gauge ? (
          <div className="k-hero__gauge" role="img" aria-label={gauge.label}>
            <span className="k-hero__pips">
              {Array.from({ length: pips }, (_, i) => (
                <span key={i} className="k-hero__pip" data-on={i < filled ? "" : undefined} />
              ))}
            </span>
            <span aria-hidden="true">{gauge.label}</span>
          </div>
        ) : null}
      </div>
      {figures ? <div className="k-hero__figures">{figures}</div> : null}
      {actions ? <div className="k-hero__actions">{actions}</div> : null}
    </section>
  );
}
