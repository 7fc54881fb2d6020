// Buying a deadline pass in place: the button starts the pass's checkout and shows it in
// the checkout dialog (or the provider's hosted page), without leaving the page the
// writer is on. Used where a pass is offered inside a tool, such as the document check.
import { useRef, useState } from "react";
import { useT } from "../core/i18n/useT.ts";
import { Button, type ButtonSize, type ButtonVariant } from "../ui/Button.tsx";
import type { DeadlinePass } from "./billingApi.ts";
import { requestCheckout } from "./checkoutApi.ts";
import type { CheckoutItem } from "./checkoutItem.ts";
import { CheckoutModal } from "./CheckoutModal.tsx";
import { usePlanCheckout } from "./usePlanCheckout.ts";
import "./billing.css";

const ERROR_KEY = "deadline_pass.offer.error";

export interface PassPurchaseButtonProps {
  pass: Pick<DeadlinePass, "id" | "days" | "priceUsd">;
  label: string;
  disabled?: boolean;
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** Called as the purchase starts (for the caller's analytics). */
  onStart?: () => void;
}

export function PassPurchaseButton({ pass, label, disabled, variant = "warning", size = "sm", onStart }: PassPurchaseButtonProps) {
  const t = useT();
  const [buying, setBuying] = useState(false);
  const [failed, setFailed] = useState(false);
  const busy = useRef(false);
  // A pass never changes a plan in place and needs no onboarding: those outcomes do not apply.
  const checkout = usePlanCheckout({ onPlanChanged: () => setFailed(true), onOnboardingRequired: () => setFailed(true) });

  const buy = async () => {
    if (busy.current) return;
    busy.current = true;
    setBuying(true);
    setFailed(false);
    onStart?.();
    const item: CheckoutItem = { type: "deadline_pass", passId: pass.id, days: pass.days, priceUsd: pass.priceUsd };
    try {
      const answer = await requestCheckout(item);
      if (answer.planChanged || !checkout.show(answer.checkoutUrl, item, false)) setFailed(true);
    } catch {
      setFailed(true);
    } finally {
      busy.current = false;
      setBuying(false);
    }
  };

  const open = checkout.checkout;
  return (
    <>
      <Button variant={variant} size={size} disabled={disabled || buying} aria-busy={buying || undefined} onClick={() => void buy()}>
        {label}
      </Button>
      {failed || checkout.errorKey ? (
        <p role="alert" className="kb-error">
          {t(ERROR_KEY)}
        </p>
      ) : null}
      {open ? (
        <CheckoutModal
          checkoutUrl={open.url}
          item={open.item}
          onClose={checkout.close}
          onExpired={open.renewed ? undefined : () => void checkout.renew()}
        />
      ) : null}
    </>
  );
}

export default PassPurchaseButton;
