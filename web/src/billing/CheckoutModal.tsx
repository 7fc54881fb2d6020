// The checkout dialog: what is being bought and its price on one side, the provider's
// payment form on the other. The form mounts into the container through
// `openCheckout` (the provider's script in a browser, the shell's native view on the
// desktop); when it cannot, the hosted page opens instead.
import { Dialog } from "radix-ui";
import { Lock, ShieldCheck, X } from "lucide-react";
import { useEffect, useId, useRef, useState } from "react";
import { useInterfaceLanguage, useT } from "../core/i18n/useT.ts";
import { isDesktop } from "../core/desktop/nativeBridge.ts";
import { Button } from "../ui/Button.tsx";
import { Badge } from "../ui/basics.tsx";
import { openCheckout, openHostedCheckout, type OrderSummary } from "./checkoutEmbed.ts";
import type { BillingCycle, CheckoutItem } from "./checkoutItem.ts";
import { mergeSummary, priceView } from "./checkoutSummary.ts";
import { gateCheckoutUrl } from "./checkoutUrlGate.ts";
import { bulletLines, planNameKey } from "./plans.ts";
import "./checkout.css";

type DialogState = "loading" | "ready" | "error" | "expired";
type T = (key: string, params?: Record<string, string | number>) => string;

export interface CheckoutModalProps {
  checkoutUrl: string | null;
  item: CheckoutItem;
  open?: boolean;
  onClose: () => void;
  onExpired?: () => void;
  onCycleChange?: (cycle: BillingCycle) => void;
  cycleSwitching?: boolean;
}

function titleOf(item: CheckoutItem, t: T): string {
  switch (item.type) {
    case "plan":
      return t("billing.checkout.title", { plan: t(planNameKey(item.plan)) });
    case "word_pack":
      return t("billing.checkout.words_pack.title", { words: item.words.toLocaleString() });
    case "research_pack":
      return t("billing.checkout.research_pack.title", { runs: item.runs });
    case "page_pack":
      return t("billing.checkout.page_pack.title", { pages: item.pages });
    case "deadline_pass":
      return item.days === 1 ? t("billing.checkout.deadline_pass.title_one_day") : t("billing.checkout.deadline_pass.title", { days: item.days });
  }
}

function featureLines(item: CheckoutItem, t: T): string[] {
  switch (item.type) {
    case "plan":
      return bulletLines(t(`billing.v2.plan.${item.plan}.bullets`)).slice(0, 4);
    case "word_pack":
      return ["bullet_instant", "bullet_tools", "bullet_validity", "bullet_rollover"].map((k) =>
        t(`billing.checkout.words_pack.${k}`, { days: item.ttlDays ?? 90 }),
      );
    case "research_pack":
      return ["bullet_instant", "bullet_synthesis", "bullet_validity", "bullet_rollover"].map((k) =>
        t(`billing.checkout.research_pack.${k}`, { days: item.ttlDays ?? 90 }),
      );
    case "page_pack":
      return ["bullet_scan", "bullet_validity", "bullet_privacy", "bullet_instant"].map((k) =>
        t(`billing.checkout.page_pack.${k}`, { days: item.ttlDays ?? 365 }),
      );
    case "deadline_pass":
      return [
        item.days === 1 ? t("billing.checkout.deadline_pass.bullet_access_one_day") : t("billing.checkout.deadline_pass.bullet_access", { days: item.days }),
        t("billing.checkout.deadline_pass.bullet_no_renewal"),
        t("billing.checkout.deadline_pass.bullet_extend"),
        t("billing.checkout.deadline_pass.bullet_after"),
      ];
  }
}

function OrderColumn({ item, summary, onCycleChange, cycleSwitching }: {
  item: CheckoutItem;
  summary: OrderSummary | null;
  onCycleChange?: (cycle: BillingCycle) => void;
  cycleSwitching?: boolean;
}) {
  const t = useT();
  const language = useInterfaceLanguage();
  const price = priceView(item, summary, language);
  const plan = item.type === "plan";
  const cadence = plan ? (item.cycle === "annual" ? "billing.checkout.billed_annual" : "billing.checkout.billed_monthly") : "billing.checkout.one_time";
  return (
    <div className="kc-order">
      <Dialog.Title className="kc-order__title">{titleOf(item, t)}</Dialog.Title>
      <Dialog.Description className="kb-muted kc-order__subtitle">
        {plan ? t("billing.checkout.subtitle") : t("billing.checkout.one_time_note")}
      </Dialog.Description>
      {plan && onCycleChange ? (
        <div className="kc-cycle" role="radiogroup" aria-label={t("billing.checkout.cycle_label")} data-switching={cycleSwitching ? "" : undefined} inert={cycleSwitching || undefined}>
          {(["monthly", "annual"] as const).map((cycle) => (
            <button key={cycle} type="button" role="radio" aria-checked={item.cycle === cycle} className="kc-cycle__option" onClick={() => item.cycle !== cycle && onCycleChange(cycle)}>
              {t(`billing.checkout.cycle_${cycle}`)}
            </button>
          ))}
        </div>
      ) : null}
      <div className="kc-price" data-kind={price.kind}>
        <span className="kc-price__label">
          {price.kind === "reference" ? t("billing.checkout.reference_price") : t("billing.checkout.provider_total")}
        </span>
        <strong className="kc-price__headline" data-testid="checkout-headline">
          {price.headline}
          {plan && item.cycle === "annual" ? <span className="kb-muted kc-price__per"> {t("billing.checkout.per_month")}</span> : null}
        </strong>
        {price.yearly ? <span className="kb-muted">{t("billing.checkout.billed_yearly_amount", { price: price.yearly })}</span> : null}
        <span className="kb-muted kb-small">{t(cadence)}</span>
        {price.kind === "reference" ? <span className="kb-muted kb-small">{t("billing.checkout.reference_price_note")}</span> : null}
      </div>
      <dl className="kc-rows">
        {price.rows.subtotal ? (
          <div><dt>{t("billing.checkout.subtotal")}</dt><dd>{price.rows.subtotal}</dd></div>
        ) : null}
        {price.rows.discount ? (
          <div><dt>{t("billing.checkout.discount")}</dt><dd>{price.rows.discount}</dd></div>
        ) : null}
        {summary ? (
          <div><dt>{t("billing.checkout.tax")}</dt><dd>{price.rows.tax ?? t("billing.checkout.tax_pending")}</dd></div>
        ) : null}
        <div className="kc-rows__total"><dt>{t("billing.checkout.total")}</dt><dd>{price.rows.total}</dd></div>
      </dl>
      {plan ? <p className="kb-muted kb-small">{t(item.cycle === "annual" ? "billing.checkout.renews_annual" : "billing.checkout.renews_monthly")}</p> : null}
      <ul className="kc-features">
        {featureLines(item, t).map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
      <div className="kc-badge">
        <ShieldCheck size={18} aria-hidden="true" />
        <div>
          <strong>{t(plan ? "billing.checkout.guarantee_title" : "billing.checkout.onetime_badge_title")}</strong>
          <span className="kb-muted kb-small">{t(plan ? "billing.checkout.guarantee_badge" : "billing.checkout.onetime_badge")}</span>
        </div>
      </div>
      <footer className="kc-foot kb-muted kb-small">
        <span>{t("billing.checkout.methods")}</span>
        <span><Lock size={12} aria-hidden="true" /> {t("billing.checkout.secure_note")}</span>
        <span>{t("billing.checkout.mor_note")}</span>
      </footer>
    </div>
  );
}

export function CheckoutModal({ checkoutUrl, item, open = true, onClose, onExpired, onCycleChange, cycleSwitching }: CheckoutModalProps) {
  const t = useT();
  const containerId = `dodo-inline-${useId().replace(/:/g, "")}`;
  const [state, setState] = useState<DialogState>("loading");
  const [summary, setSummary] = useState<OrderSummary | null>(null);
  // The latest handlers, so a new render does not restart the embed.
  const handlers = useRef({ onClose, onExpired });
  handlers.current = { onClose, onExpired };
  const shown = open && checkoutUrl !== null;

  useEffect(() => {
    if (!shown) return;
    const close = () => handlers.current.onClose();
    window.addEventListener("kestro:close-checkout", close);
    return () => window.removeEventListener("kestro:close-checkout", close);
  }, [shown]);

  useEffect(() => {
    if (!shown || !checkoutUrl) return;
    setState("loading");
    setSummary(null);
    // Mounted after the dialog's content exists, so the container can be found.
    const tearDown = openCheckout(checkoutUrl, {
      elementId: containerId,
      onReady: () => setState("ready"),
      onBreakdown: (next) => setSummary((previous) => mergeSummary(previous, next)),
      onExpired: () => {
        if (handlers.current.onExpired) handlers.current.onExpired();
        else setState("expired");
      },
      onClosed: () => handlers.current.onClose(),
      onFailed: (reason) => {
        console.warn("[billing] inline checkout unavailable:", reason);
        const hosted = gateCheckoutUrl(checkoutUrl);
        if (!hosted) {
          setState("error");
          return;
        }
        openHostedCheckout(hosted);
        if (isDesktop()) handlers.current.onClose();
      },
    });
    return tearDown;
  }, [shown, checkoutUrl, containerId]);

  return (
    <Dialog.Root open={shown} onOpenChange={(next) => (next ? undefined : onClose())}>
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop" />
        <Dialog.Content
          className="k-dialog kc-modal"
          data-state-checkout={state}
          onPointerDownOutside={(event) => event.preventDefault()}
          onInteractOutside={(event) => event.preventDefault()}
        >
          <Dialog.Close asChild>
            <Button variant="ghost" size="iconXs" className="kc-modal__close" aria-label={t("billing.checkout.close")}>
              <X size={16} aria-hidden="true" />
            </Button>
          </Dialog.Close>
          <OrderColumn item={item} summary={summary} onCycleChange={onCycleChange} cycleSwitching={cycleSwitching} />
          <div className="kc-pay">
            {item.type !== "plan" ? (
              <div className="kc-banner">
                <Badge variant="soft_primary" size="sm">{t("billing.checkout.onetime_banner_title")}</Badge>
                <span className="kb-muted kb-small">{t("billing.checkout.onetime_banner_subtitle")}</span>
              </div>
            ) : null}
            <div className="kc-pay__stage">
              <div id={containerId} className="kc-pay__form" data-state={state} />
              {state === "loading" ? (
                <div className="kc-pay__placeholder" role="status" aria-label={t("billing.checkout.loading")}>
                  {[0, 1, 2, 3, 4].map((row) => (
                    <span key={row} className="kc-pulse" />
                  ))}
                  <span className="kb-muted kb-small">{t("billing.checkout.loading")}</span>
                </div>
              ) : null}
              {state === "error" ? <p className="kb-error kc-pay__message" role="alert">{t("billing.checkout.error")}</p> : null}
              {state === "expired" ? (
                <div className="kc-pay__message" role="alert">
                  <p>{t("billing.checkout.expired")}</p>
                  <Button variant="outline" onClick={onClose}>{t("billing.checkout.expired_cta")}</Button>
                </div>
              ) : null}
            </div>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default CheckoutModal;
