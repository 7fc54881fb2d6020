// "A free week of higher limits": one short answer about what the writer would pay
// for turns on a week of Rurov. Only "Not now" or Escape closes it; a click outside
// does not, so a half-written answer is not lost.
import { useId, useState } from "react";
import { Dialog } from "radix-ui";
import { Gift } from "lucide-react";
import { useQueryClient } from "@tanstack/react-query";
import { trackEvent } from "../core/analytics/analytics.ts";
import { isApiError } from "../core/api/apiError.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { fetchMe } from "../core/session/sessionCalls.ts";
import { addNotification } from "../core/ui/toastStore.ts";
import { Button } from "../ui/Button.tsx";
import { submitTrialAnswer } from "./billingApi.ts";
import { TRIAL_ANSWER_MAX, isValidTrialAnswer } from "./trialOffer.ts";
import { closeTrialOffer, rememberTrialOfferClosed, trialOfferStore } from "./trialOfferStore.ts";
import "./billing.css";

type Failure = "unavailable" | "error" | null;

export function TrialOfferModal() {
  const t = useT();
  const queryClient = useQueryClient();
  const { isOpen, trigger } = trialOfferStore();
  const [answer, setAnswer] = useState("");
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<Failure>(null);
  const fieldId = useId();
  const hintId = useId();
  const valid = isValidTrialAnswer(answer);

  const notNow = () => {
    const userId = authStore.getState().user?.id;
    trackEvent("trial_answer.closed", { trigger });
    if (userId) rememberTrialOfferClosed(userId);
    closeTrialOffer();
  };

  const submit = async () => {
    const userId = authStore.getState().user?.id;
    if (!valid || busy || !userId) return;
    const text = answer.trim();
    setBusy(true);
    setFailure(null);
    try {
      await submitTrialAnswer(text, trigger);
      // A reply for a user who has since signed out, or for a closed dialog, is dropped.
      if (authStore.getState().user?.id !== userId || !trialOfferStore.getState().isOpen) return;
      trackEvent("trial_answer.submitted", { trigger, chars: text.length });
      rememberTrialOfferClosed(userId);
      closeTrialOffer();
      addNotification({ type: "success", title: t("trial_answer.done") });
      void queryClient.invalidateQueries({ queryKey: queryKeys.user.quota });
      const profile = await fetchMe().catch(() => null);
      if (profile && authStore.getState().user?.id === userId) authStore.getState().setUser(profile);
    } catch (error) {
      if (authStore.getState().user?.id !== userId) return;
      const unavailable = isApiError(error) && error.status === 409;
      if (unavailable) rememberTrialOfferClosed(userId);
      setFailure(unavailable ? "unavailable" : "error");
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog.Root open={isOpen} onOpenChange={(open) => (open ? undefined : notNow())}>
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop" />
        <Dialog.Content
          className="k-dialog kb-trial"
          onPointerDownOutside={(event) => event.preventDefault()}
          onInteractOutside={(event) => event.preventDefault()}
        >
          <span className="kb-modal__icon" data-tone="primary" aria-hidden="true">
            <Gift size={20} />
          </span>
          <Dialog.Title className="k-dialog__title">{t("trial_answer.title")}</Dialog.Title>
          <Dialog.Description className="k-dialog__description">{t("trial_answer.body")}</Dialog.Description>
          <form
            className="kb-trial__form"
            onSubmit={(event) => {
              event.preventDefault();
              void submit();
            }}
          >
            <label htmlFor={fieldId} className="k-label">
              {t("trial_answer.question")}
            </label>
            <textarea
              id={fieldId}
              className="kb-textarea"
              rows={3}
              maxLength={TRIAL_ANSWER_MAX}
              autoFocus
              value={answer}
              aria-describedby={hintId}
              onChange={(event) => setAnswer(event.target.value)}
            />
            <p id={hintId} className="kb-muted kb-small">
              {t("trial_answer.hint")}
            </p>
            {failure ? (
              <p className="kb-error" role="alert">
                {failure === "unavailable" ? t("trial_answer.unavailable") : t("trial_answer.error")}
              </p>
            ) : null}
            <div className="k-dialog__actions">
              <Button type="button" variant="ghost" onClick={notNow}>
                {t("trial_answer.later")}
              </Button>
              <Button type="submit" variant="brand" disabled={!valid || busy}>
                {t("trial_answer.submit")}
              </Button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default TrialOfferModal;
