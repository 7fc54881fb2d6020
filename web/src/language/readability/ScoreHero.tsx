// The inspector's score of the document: the average of every score the writing tools
// have for it, with each one beside it.
import { useT } from "../../core/i18n/useT.ts";
import { overallScore, scoreTone, useDocumentScorecard, type ReviewCheck, type ScoreTone } from "../grammar/scorecard.ts";

interface Stat {
  key: string;
  label: string;
  value: string;
  tone: ScoreTone;
  title?: string;
}

function reviewStat(check: ReviewCheck | undefined, label: string, t: (k: string, p?: Record<string, string | number>) => string): Stat {
  const key = `review_${check?.id ?? label}`;
  if (!check || check.status === "not_run" || check.status === "failed" || check.status === "cancelled") {
    return { key, label, value: "—", tone: "muted", title: t("widget.score.not_run") };
  }
  if (check.status === "pending" || check.status === "running") return { key, label, value: "…", tone: "muted", title: t("widget.score.running") };
  const stat: Stat =
    check.score !== null
      ? { key, label, value: String(check.score), tone: scoreTone(check.score) }
      : { key, label, value: t("widget.score.found", { count: check.findings }), tone: check.findings > 0 ? "warning" : "success" };
  return check.stale ? { ...stat, tone: "muted", title: t("widget.score.stale") } : stat;
}

export function ScoreHero() {
  const t = useT();
  const card = useDocumentScorecard();
  const overall = overallScore(card);
  const check = (id: string) => card.review.checks.find((c) => c.id === id);
  const stats: Stat[] = [
    {
      key: "grammar",
      label: t("widget.score.stat_grammar", { count: card.grammar.issues }),
      value: card.grammar.score === null ? "—" : String(card.grammar.score),
      tone: scoreTone(card.grammar.score),
    },
    { key: "clarity", label: t("widget.score.stat_clarity"), value: card.clarity.score === null ? "—" : String(card.clarity.score), tone: scoreTone(card.clarity.score) },
    ...(card.clarity.grade > 0
      ? [
          {
            key: "grade",
            label: t("widget.score.stat_grade"),
            value: String(card.clarity.grade),
            tone: "muted" as const,
            title: card.clarity.gradeLabel ? t(`inspector.readability.level_${card.clarity.gradeLabel}`) : undefined,
          },
        ]
      : []),
    reviewStat(check("tone"), t("widget.score.stat_tone"), t),
    reviewStat(check("claim_confidence"), t("widget.score.stat_claims"), t),
    reviewStat(check("peer_review"), t("widget.score.stat_peer_review"), t),
    reviewStat(check("source_quality"), t("widget.score.stat_sources"), t),
    reviewStat(check("citation_gaps"), t("widget.score.stat_citation_gaps"), t),
    reviewStat(check("proofread"), t("widget.score.stat_proofread"), t),
    { key: "citations", label: t("widget.score.stat_citations"), value: String(card.citations.count), tone: "muted" },
    {
      key: "certificate",
      label: t("widget.score.stat_certificate"),
      value: card.certificate ? `${card.certificate.percent}%` : "—",
      tone: scoreTone(card.certificate?.percent ?? null),
    },
    { key: "words", label: t("widget.score.stat_words"), value: String(card.words), tone: "muted" },
  ];
  return (
    <section className="kr-score" aria-label={t("widget.score.title")} data-score-hero="">
      <div className="kr-score__main" data-tone={scoreTone(overall.score)}>
        <span className="kr-score__value" data-overall-score={overall.score ?? ""}>
          {overall.score ?? "—"}
        </span>
        <span className="kr-score__caption">
          {overall.score === null ? t("widget.score.nothing_yet") : t("widget.score.based_on", { count: overall.count })}
        </span>
      </div>
      <ul className="kr-score__stats">
        {stats.map((s) => (
          <li key={s.key} data-tone={s.tone} title={s.title}>
            <span className="kr-score__stat-value">{s.value}</span>
            <span className="kr-score__stat-label">{s.label}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}
