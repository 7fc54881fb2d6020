// The billing and usage sections of the settings dialog: the plan with its bullets and
// the customer portal, and the full usage summary by category.
import { BadgeCheck, BookOpen, Bot, Download, FileText, KeyRound, Languages, Laptop, LayoutTemplate, PenLine, ShieldCheck, Sparkles, SpellCheck } from "lucide-react";
import { useState, type ComponentType } from "react";
import { useNavigate } from "react-router";
import { closeSettingsModal } from "../account/index.ts";
import { useToolFlags } from "../core/flags/hooks.ts";
import { useInterfaceLanguage, useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { Badge } from "../ui/basics.tsx";
import { Button } from "../ui/Button.tsx";
import { bulletLines, normalizePlan, planInfo, planNameKey, tierNameKey } from "./plans.ts";
import { bulletParts, bulletTopic, type BulletTopic } from "./planBullets.ts";
import { openBillingPortal, reportPortalOutcome } from "./portal.ts";
import { featureLabel, QUOTA_TOOL_FLAGS, categoryCards, type CategoryId } from "./usageSummary.ts";
import { textOf } from "./format.ts";
import { wordCredits } from "./quota.ts";
import { UsageDetails, useMinuteClock } from "./UsagePopover.tsx";
import { useQuota } from "./useQuota.ts";
import "./billing.css";

const TOPIC_ICON: Record<BulletTopic, ComponentType<{ size?: number; "aria-hidden"?: boolean }>> = {
  translation: Languages,
  grammar: SpellCheck,
  paraphrase: PenLine,
  cowriter: Bot,
  templates: LayoutTemplate,
  integrity: ShieldCheck,
  documents: FileText,
  export: Download,
  desktop: Laptop,
  api: KeyRound,
  other: BadgeCheck,
};

export function BillingSettingsSection() {
  const t = useT();
  const navigate = useNavigate();
  const language = useInterfaceLanguage();
  const user = authStore((s) => s.user);
  const plan = normalizePlan(user?.plan);
  const [opening, setOpening] = useState(false);
  const boost = user?.tierBoost === "native" || user?.tierBoost === "smart" ? user.tierBoost : null;
  const credits = user?.wordCreditsBalance ?? 0;
  const bullets = bulletLines(t(`billing.v2.plan.${plan}.bullets`));

  const manage = async () => {
    setOpening(true);
    try {
      const outcome = await openBillingPortal();
      reportPortalOutcome(outcome, { title: t("settings.billing.notice_title"), message: outcome.kind === "no_url" ? (outcome.message ?? "") : "" }, t);
    } finally {
      setOpening(false);
    }
  };

  return (
    <div className="ks-section kb-settings">
      <section className="kb-settings__plan">
        <div className="kb-settings__plan-head">
          <span className="ks-muted">{t("settings.billing.plan_label")}</span>
          <Badge variant={planInfo(plan).badge}>{t(planNameKey(plan))}</Badge>
          {boost ? <span className="kb-chip">{t(tierNameKey(boost))} AI</span> : null}
          {credits > 0 ? <span className="kb-chip">+{credits.toLocaleString(language)} {t("settings.billing.words")}</span> : null}
        </div>
        <p className="kb-settings__pitch">{t(`billing.v2.plan.${plan}.pitch`)}</p>
        <ul className="kb-settings__bullets">
          {bullets.map((bullet) => {
            const Icon = TOPIC_ICON[bulletTopic(bullet)];
            const parts = bulletParts(bullet);
            return (
              <li key={bullet}>
                <Icon size={15} aria-hidden />
                {parts.value !== null ? (
                  <span>
                    <span className="ks-muted">{parts.label}:</span> {parts.value}
                  </span>
                ) : (
                  <span>{parts.label}</span>
                )}
              </li>
            );
          })}
        </ul>
        <div className="ks-actions ks-actions--start">
          <Button variant="brand" size="sm" disabled={opening} onClick={() => void manage()}>
            {t("settings.billing.manage_subscription")}
          </Button>
          <Button
            variant="outline"
            size="sm"
            onClick={() => {
              closeSettingsModal();
              void navigate("/billing");
            }}
          >
            {t("settings.billing.view_billing")}
          </Button>
        </div>
      </section>
      <section className="kb-settings__later">
        <p className="ks-not-built">{t("settings.not_built", { section: t("settings.billing.purchase_history") })}</p>
      </section>
    </div>
  );
}

const CATEGORY_ICON: Record<CategoryId, ComponentType<{ size?: number; "aria-hidden"?: boolean }>> = {
  ai: Sparkles,
  writing: PenLine,
  integrity: ShieldCheck,
  storage: BookOpen,
};

function rowTone(ratio: number): "destructive" | "warning" | "primary" {
  if (ratio < 0 || ratio >= 0.9) return "destructive";
  return ratio >= 0.75 ? "warning" : "primary";
}

export function UsageSettingsSection() {
  const t = useT();
  const language = useInterfaceLanguage();
  const quota = useQuota();
  const tools = useToolFlags(QUOTA_TOOL_FLAGS).flags;
  const now = useMinuteClock();
  const overview = quota.data;
  const credits = wordCredits(overview, now);
  const cards = overview ? categoryCards(overview, tools) : [];
  return (
    <div className="ks-section kb-settings">
      <p className="ks-muted">{t("settings.usage.lead")}</p>
      <div className="kb-settings__card">
        <UsageDetails inSettings />
      </div>
      {overview && (credits.balance > 0 || credits.spent > 0) ? (
        <section className="kb-settings__card" aria-label={t("quota.word_packs.title")}>
          <h3 className="ks-group__title">{t("quota.word_packs.title")}</h3>
          <p className="ks-muted">{t("quota.word_packs.lanes_note")}</p>
          <p>
            <strong>{t("quota.word_packs.left", { count: credits.balance.toLocaleString(language) })}</strong>
          </p>
        </section>
      ) : null}
      {cards.map((card) => {
        const CategoryIcon = CATEGORY_ICON[card.id];
        return (
          <section key={card.id} className="kb-settings__card" data-category={card.id}>
            <h3 className="ks-group__title">
              <CategoryIcon size={15} aria-hidden /> {t(`quota.category.${card.id}`)}
            </h3>
            <ul className="kb-settings__rows">
              {card.rows.map((row) => (
                <li key={row.id} data-tone={rowTone(row.ratio)}>
                  <span className="kb-settings__row-label">{textOf(t, featureLabel(row.id))}</span>
                  <span className="kb-settings__row-value">
                    {row.usage.used.toLocaleString(language)} / {(row.usage.limit ?? 0).toLocaleString(language)}
                  </span>
                  <span className="kb-settings__row-bar" aria-hidden="true">
                    <span style={{ width: `${Math.min(100, Math.max(0, row.ratio) * 100)}%` }} />
                  </span>
                </li>
              ))}
            </ul>
          </section>
        );
      })}
    </div>
  );
}
