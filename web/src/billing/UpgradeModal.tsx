// The upgrade modal: the quota wall that sells word packs for the word-metered tools,
// the next plan up for everything else, or, with checkout closed, the notice alone.
// Mounted once in the signed-in layout; its open state lives in `upgradeModalStore`.
import { Dialog } from "radix-ui";
import {
  BookMarked,
  Clock,
  Crown,
  Gauge,
  Globe,
  LayoutTemplate,
  MessagesSquare,
  ShieldCheck,
  Sparkles,
  X,
  type LucideIcon,
} from "lucide-react";
import { useNavigate } from "react-router";
import { useShallow } from "zustand/react/shallow";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { Button } from "../ui/Button.tsx";
import { Badge } from "../ui/basics.tsx";
import type { WordPack } from "./billingApi.ts";
import { DeadlinePassCard } from "./DeadlinePassCard.tsx";
import { useDeadlinePassOffer } from "./deadlinePass.ts";
import { textOf, usd } from "./format.ts";
import { bulletLines, normalizePlan, planInfo, planNameKey, tierNameKey, upgradeCtaKey, type PaidPlan } from "./plans.ts";
import { packUrl, planUrl } from "./purchaseIntent.ts";
import { useBillingSwitches } from "./switches.ts";
import { closeUpgradeModal, upgradeModalStore, type UpgradeContext } from "./upgradeStore.ts";
import { upgradeView, viewPlansPath, type UpgradeViewModel } from "./upgradeView.ts";
import { useWordPackOffer, type WordPackOfferView } from "./useWordPackOffer.ts";
import "./billing.css";

type Tone = "destructive" | "warning" | "primary" | "info";

const LOOK: Record<UpgradeContext, { icon: LucideIcon; tone: Tone }> = {
  quota_exceeded: { icon: Gauge, tone: "destructive" },
  tier_smart: { icon: Sparkles, tone: "warning" },
  tier_native: { icon: Sparkles, tone: "primary" },
  cowriter: { icon: MessagesSquare, tone: "primary" },
  plagiarism: { icon: ShieldCheck, tone: "info" },
  templates: { icon: LayoutTemplate, tone: "primary" },
  references: { icon: BookMarked, tone: "info" },
  trial_expired: { icon: Clock, tone: "warning" },
  web_research: { icon: Globe, tone: "info" },
  general: { icon: Crown, tone: "primary" },
};

function pricePer1k(pack: WordPack): string {
  return `$${((pack.priceUsd / pack.words) * 1000).toFixed(2)}`;
}

/** Why purchases cannot start here, shown once above the buttons it disables. */
function PurchaseNotice() {
  const t = useT();
  return (
    <p className="kb-notice" role="note">
      {t("billing.v2.beta.checkout_disabled")}
    </p>
  );
}

/** A pack's own checkout ("/checkout?pack=…"), which falls back to its billing section. */
function useBuyPack(): (packId: string) => void {
  const navigate = useNavigate();
  return (packId) => {
    closeUpgradeModal();
    void navigate(packUrl(packId, { target: "checkout", source: "upgrade_modal" }));
  };
}

function WallView({ packs, onViewPlans }: { packs: WordPackOfferView; onViewPlans: () => void }) {
  const t = useT();
  const { checkoutEnabled, canPurchase } = useBillingSwitches();
  const buy = useBuyPack();
  const list = packs.offer?.packs ?? [];
  return (
    <>
      <div className="kb-wall__head">
        <h3>{t("upgrade.wall.heading")}</h3>
        <span>{t("upgrade.wall.note")}</span>
      </div>
      {list.length === 0 ? (
        <p className="kb-muted">{packs.loaded ? t("upgrade.wall.no_packs") : t("upgrade.wall.loading")}</p>
      ) : (
        <ul className="kb-packs" aria-label={t("upgrade.wall.heading")}>
          {list.map((pack) => {
            const label = !checkoutEnabled
              ? t("billing.word_packs.checkout_unavailable")
              : pack.available
                ? t("upgrade.wall.buy", { price: usd(pack.priceUsd) })
                : t("upgrade.wall.coming_soon");
            return (
              <li key={pack.id} className="kb-pack" data-pack={pack.id}>
                {pack.words === 50_000 ? <Badge variant="soft_primary" size="sm">{t("upgrade.wall.popular")}</Badge> : null}
                {pack.words >= 250_000 ? <Badge variant="soft_success" size="sm">{t("upgrade.wall.best_value")}</Badge> : null}
                <strong className="kb-pack__words">{t("billing.word_packs.pack_words", { count: pack.words.toLocaleString("en-US") })}</strong>
                <span className="kb-muted">{t("billing.word_packs.per_1k", { price: pricePer1k(pack) })}</span>
                <span className="kb-pack__price">{usd(pack.priceUsd)}</span>
                <Button size="sm" variant="soft_primary" disabled={!canPurchase || !packs.open || !pack.available} onClick={() => buy(pack.id)}>
                  {label}
                </Button>
              </li>
            );
          })}
        </ul>
      )}
      <div className="kb-compare">
        <div>
          <strong>{t("upgrade.wall.compare_title")}</strong>
          <p className="kb-muted">{t("upgrade.wall.compare_body")}</p>
        </div>
        <Button size="sm" variant="outline" onClick={onViewPlans}>
          {t("upgrade.wall.compare_cta")}
        </Button>
      </div>
    </>
  );
}

function PlanView({ plan, userPlan, packs }: { plan: PaidPlan; userPlan: string; packs: WordPackOfferView }) {
  const t = useT();
  const { canPurchase } = useBillingSwitches();
  const buy = useBuyPack();
  const info = planInfo(plan);
  const cheapest = packs.open
    ? [...(packs.offer?.packs ?? [])].filter((p) => p.available).sort((a, b) => a.priceUsd - b.priceUsd)[0]
    : undefined;
  return (
    <>
      <section className="kb-plan-card" aria-label={t(planNameKey(plan))}>
        <div className="kb-plan-card__head">
          <strong>{t(planNameKey(plan))}</strong>
          <Badge variant={info.badge} size="sm">
            {t("upgrade.plan.ai_tier", { tier: t(tierNameKey(info.tier)) })}
          </Badge>
        </div>
        <p className="kb-plan-card__price">
          <span>{usd(info.monthlyUsd)}</span> {t("upgrade.plan.per_month")}
        </p>
        <p className="kb-muted">{t("upgrade.plan.guarantee")}</p>
        <ul className="kb-bullets">
          {bulletLines(t(`billing.v2.plan.${plan}.bullets`))
            .slice(0, 4)
            .map((line) => (
              <li key={line}>{line}</li>
            ))}
        </ul>
      </section>
      {cheapest && (userPlan === "free" || userPlan === "spark") ? (
        <div className="kb-one-paper">
          <span>
            {t("upgrade.plan.one_paper", {
              words: cheapest.words.toLocaleString("en-US"),
              price: usd(cheapest.priceUsd),
            })}
          </span>
          <Button size="sm" variant="outline" disabled={!canPurchase} onClick={() => buy(cheapest.id)}>
            {t("upgrade.wall.buy", { price: usd(cheapest.priceUsd) })}
          </Button>
        </div>
      ) : null}
    </>
  );
}

function Footer({ model, context, packs, onViewPlans }: { model: UpgradeViewModel; context: UpgradeContext; packs: WordPackOfferView; onViewPlans: () => void }) {
  const t = useT();
  const navigate = useNavigate();
  const { canPurchase } = useBillingSwitches();
  const offered = model.offeredPlan;
  const upgrade = () => {
    if (!offered) return onViewPlans();
    closeUpgradeModal();
    void navigate(
      planUrl({ plan: offered, cycle: "monthly", source: `upgrade_modal_${context}` }, { target: "checkout" }),
    );
  };
  return (
    <div className="kb-modal__footer">
      {model.view === "wall" && packs.open ? (
        <Button
          variant="outline"
          onClick={() => {
            closeUpgradeModal();
            void navigate("/billing#word-packs");
          }}
        >
          {t("upgrade.modal.buy_words")}
        </Button>
      ) : null}
      {offered ? (
        <Button variant="ghost" onClick={onViewPlans}>
          {t("upgrade.modal.cta")}
        </Button>
      ) : null}
      {model.nextPlan ? (
        <Button variant="brand" onClick={upgrade} disabled={offered !== null && !canPurchase}>
          {offered
            ? `${t(upgradeCtaKey(offered))} — ${t("upgrade.modal.price_per_month", { price: usd(planInfo(offered).monthlyUsd) })}`
            : t("upgrade.modal.cta")}
        </Button>
      ) : null}
    </div>
  );
}

export function UpgradeModal() {
  const t = useT();
  const navigate = useNavigate();
  const state = upgradeModalStore(useShallow((s) => ({ isOpen: s.isOpen, context: s.context, feature: s.feature, minPlan: s.minPlan })));
  const plan = normalizePlan(authStore((s) => s.user?.plan));
  const { checkoutEnabled, canPurchase } = useBillingSwitches();
  const packs = useWordPackOffer();
  const passOffer = useDeadlinePassOffer();
  const model = upgradeView({ ...state, plan, checkoutEnabled });
  const look = LOOK[state.context] ?? LOOK.general;
  const Icon = look.icon;
  const showPass = passOffer !== null && model.minPlan === "spark" && !passOffer.extendsPass;
  const viewPlans = () => {
    closeUpgradeModal();
    void navigate(viewPlansPath(state.context));
  };

  return (
    <Dialog.Root open={state.isOpen} onOpenChange={(open) => (open ? undefined : closeUpgradeModal())}>
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop" />
        <Dialog.Content className="k-dialog kb-modal" data-view={model.view} data-context={state.context}>
          <Dialog.Close asChild>
            <Button variant="ghost" size="iconXs" className="kb-modal__close" aria-label={t("upgrade.modal.close")}>
              <X size={16} aria-hidden="true" />
            </Button>
          </Dialog.Close>
          <div className="kb-modal__head">
            <span className="kb-modal__icon" data-tone={look.tone} aria-hidden="true">
              <Icon size={20} />
            </span>
            <Badge variant="outline" size="sm">
              {textOf(t, model.badge)}
            </Badge>
          </div>
          <Dialog.Title className="k-dialog__title">{textOf(t, model.title)}</Dialog.Title>
          <Dialog.Description className="k-dialog__description">{textOf(t, model.body)}</Dialog.Description>
          <div className="kb-modal__body">
            {/* Said once, above every button it disables. */}
            {!canPurchase ? <PurchaseNotice /> : null}
            {showPass && passOffer ? <DeadlinePassCard offer={passOffer} placement="quota_wall" noteShown /> : null}
            {model.view === "wall" ? <WallView packs={packs} onViewPlans={viewPlans} /> : null}
            {model.view === "plan" && model.offeredPlan ? <PlanView plan={model.offeredPlan} userPlan={plan} packs={packs} /> : null}
          </div>
          <Footer model={model} context={state.context} packs={packs} onViewPlans={viewPlans} />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default UpgradeModal;
