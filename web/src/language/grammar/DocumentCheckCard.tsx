// The one-day pass offer shown once the free grammar fixes of a document run out (or
// are about to): how many issues, how many free fixes are left, and the way to unlock.
import { Suspense, useEffect } from "react";
import { X } from "lucide-react";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { useT } from "../../core/i18n/useT.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import { Button } from "../../ui/Button.tsx";
import { firstReviewStore, PassPurchaseButton, reportOfferView, useBillingSwitches, usd } from "../../billing/index.ts";
import { FREE_FIXES, dismissOffer, documentCheckStore, usePassOffer, type GateDecision } from "./documentCheckGate.ts";

export function DocumentCheckCard({ issues, gate }: { issues: number; gate: GateDecision }) {
  const t = useT();
  const pass = usePassOffer();
  const documentId = useEditorStore((s) => s.documentId);
  const requests = documentCheckStore((s) => s.requests);
  const dismissedAt = documentCheckStore((s) => (documentId ? s.dismissedAt[documentId] : undefined));
  const review = firstReviewStore((s) => s.state);
  const { canPurchase } = useBillingSwitches();
  const shown =
    gate.gated && pass !== null && documentId !== null && issues > gate.freeLeft && dismissedAt !== requests && review === "not_running";

  useEffect(() => {
    if (!shown) return;
    reportOfferView("deadline_pass_card", "document_check");
    trackEvent("document_check.offer_viewed", { issues, free_left: gate.freeLeft });
    // Reported once per showing, not on every change of the counts.
  }, [shown]);

  if (!shown || !pass) return null;
  const price = usd(pass.priceUsd);
  return (
    <section className="kg-offer" aria-label={t("document_check.title", { count: issues })} data-document-check-card="">
      <div className="kg-offer__head">
        <strong>{t("document_check.title", { count: issues })}</strong>
        <Button
          variant="ghost"
          size="iconXs"
          aria-label={t("document_check.dismiss")}
          title={t("document_check.dismiss")}
          onClick={() => {
            dismissOffer(documentId);
            trackEvent("document_check.offer_dismissed", { issues, free_left: gate.freeLeft });
          }}
        >
          <X size={14} aria-hidden="true" />
        </Button>
      </div>
      <p className="kg-offer__free">
        {gate.locked ? t("document_check.free_used", { free: FREE_FIXES }) : t("document_check.free_left", { left: gate.freeLeft, free: FREE_FIXES })}
      </p>
      <p className="kg-muted">{t("document_check.body")}</p>
      <Suspense fallback={<Button variant="warning" size="sm" disabled>{t("document_check.cta", { price })}</Button>}>
        <PassPurchaseButton
          pass={pass}
          label={t("document_check.cta", { price })}
          disabled={!canPurchase}
          onStart={() => trackEvent("document_check.offer_clicked", { issues, free_left: gate.freeLeft })}
        />
      </Suspense>
      {!canPurchase ? <p className="kg-muted kg-small">{t("upgrade.checkout_not_built")}</p> : null}
    </section>
  );
}
