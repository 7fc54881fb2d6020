// The inline panel a tool shows when its quota is used up: what ran out, when it
// comes back, and the two ways on (the next plan, or word packs for word tools).
import { Gauge } from "lucide-react";
import { useNavigate } from "react-router";
import { trackEvent } from "../core/analytics/analytics.ts";
import { useInterfaceLanguage, useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { Button } from "../ui/Button.tsx";
import { quotaBannerModel } from "./quotaBanner.ts";
import { nextPlanUp, normalizePlan, planNameKey } from "./plans.ts";
import { textOf } from "./format.ts";
import { useBillingSwitches } from "./switches.ts";
import { openUpgradeModal } from "./upgradeStore.ts";
import { useQuota } from "./useQuota.ts";
import { useWordPackOffer } from "./useWordPackOffer.ts";
import "./billing.css";

export function QuotaBanner({ feature }: { feature: string }) {
  const t = useT();
  const language = useInterfaceLanguage();
  const navigate = useNavigate();
  const quota = useQuota();
  const plan = normalizePlan(authStore((s) => s.user?.plan));
  const { checkoutEnabled } = useBillingSwitches();
  const packs = useWordPackOffer();
  const model = quotaBannerModel({
    overview: quota.data,
    feature,
    nextPlan: nextPlanUp(plan),
    packOfferOpen: packs.open,
    now: Date.now(),
  });
  if (!model) return null;
  const usage = quota.data?.features[feature];
  const next = model.nextPlan;
  return (
    <section className="kb-banner" role="status" data-feature={feature}>
      <Gauge size={18} aria-hidden="true" className="kb-banner__icon" />
      <div className="kb-banner__text">
        <strong>{t(model.title.key, { feature: textOf(t, model.label) })}</strong>
        {model.body ? (
          <p>
            {t(model.body.key, {
              count: model.body.count.toLocaleString(language),
              unit: textOf(t, model.body.unit),
            })}
            {model.reset ? ` ${textOf(t, model.reset)}` : ""}
          </p>
        ) : null}
      </div>
      <div className="kb-banner__actions">
        {checkoutEnabled && next ? (
          <Button
            size="sm"
            variant="brand"
            onClick={() => {
              trackEvent("upgrade.cta_clicked", {
                source: "quota_banner",
                context: "quota_exceeded",
                plan,
                targetPlan: next,
                feature,
                limit: usage?.limit,
                used: usage?.used,
              });
              openUpgradeModal("quota_exceeded", { feature });
            }}
          >
            {t("quota.banner.upgrade_cta", { plan: t(planNameKey(next)) })}
          </Button>
        ) : null}
        {model.buyWords ? (
          <Button size="sm" variant="outline" onClick={() => void navigate("/billing#word-packs")}>
            {t("quota.banner.buy_words_cta")}
          </Button>
        ) : null}
      </div>
    </section>
  );
}

export default QuotaBanner;
