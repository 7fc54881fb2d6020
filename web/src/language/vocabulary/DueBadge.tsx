// The due-card count on the vocabulary's navigation entry, while typed recall is available.
import { useT } from "../../core/i18n/useT.ts";
import { useTypedDueTotal } from "./hooks.ts";
import { dueBadgeText } from "./rules.ts";

export function VocabularyDueBadge() {
  const t = useT();
  const total = useTypedDueTotal();
  const text = dueBadgeText(total);
  if (!text) return null;
  return (
    <span className="k-nav-badge" role="status" aria-label={t("vocabulary.due_badge_label", { count: total })} title={t("vocabulary.due_badge_label", { count: total })}>
      {text}
    </span>
  );
}
