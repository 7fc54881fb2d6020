// The deadline-pass offer: a few days of Rurov for one deadline, paid once. Shown on
// the quota wall and wherever a placement asks for it; each showing is reported.
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { CalendarClock } from "lucide-react";
import { trackEvent } from "../core/analytics/analytics.ts";
import { useT } from "../core/i18n/useT.ts";
import { Button } from "../ui/Button.tsx";
import { Badge } from "../ui/basics.tsx";
import type { PassOffer } from "./deadlinePass.ts";
import { usd } from "./format.ts";
import { bulletLines } from "./plans.ts";
import { reportOfferView } from "./offerView.ts";
import { packUrl } from "./purchaseIntent.ts";
import { closeUpgradeModal } from "./upgradeStore.ts";
import { useBillingSwitches } from "./switches.ts";
import "./billing.css";

/** `noteShown`: the surrounding surface already says why purchases cannot start. */
export function DeadlinePassCard({ offer, placement, noteShown = false }: { offer: PassOffer; placement: string; noteShown?: boolean }) {
  const t = useT();
  const { canPurchase } = useBillingSwitches();
  const navigate = useNavigate();
  const { pass, extendsPass } = offer;
  const price = usd(pass.priceUsd);

  useEffect(() => {
    reportOfferView("deadline_pass_card", placement);
    trackEvent("deadline_pass.offer_viewed", {
      context: placement,
      pass_id: pass.id,
      days: pass.days,
      price_usd: pass.priceUsd,
      extends: extendsPass,
    });
  }, [placement, pass.id, pass.days, pass.priceUsd, extendsPass]);

  return (
    <section className="kb-pass" aria-label={t("deadline_pass.offer.badge")}>
      <div className="kb-pass__head">
        <Badge variant="soft_warning" size="sm" icon={<CalendarClock size={12} />}>
          {t("deadline_pass.offer.badge")}
        </Badge>
        <span className="kb-pass__price">{price}</span>
      </div>
      <strong>{t("deadline_pass.offer.headline", { days: pass.days })}</strong>
      <p className="kb-muted">{t("deadline_pass.offer.body")}</p>
      <ul className="kb-bullets">
        {bulletLines(t("deadline_pass.offer.panel_points")).map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
      <p className="kb-pass__trust">{t("deadline_pass.offer.trust_badge")}</p>
      <Button
        size="sm"
        variant="warning"
        disabled={!canPurchase}
        onClick={() => {
          closeUpgradeModal();
          void navigate(packUrl(pass.id, { target: "checkout", source: placement }));
        }}
      >
        {extendsPass ? t("deadline_pass.offer.cta_extend", { days: pass.days, price }) : t("deadline_pass.offer.cta", { price })}
      </Button>
      {!canPurchase && !noteShown ? <p className="kb-muted kb-small">{t("billing.v2.beta.checkout_disabled")}</p> : null}
    </section>
  );
}
