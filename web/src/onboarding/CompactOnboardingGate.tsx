// The onboarding of a narrow window, over the page it was opened on: the languages
// (while the native one is missing) and the occupation, in one short card. A writer
// who already named a native language may put it off; twice is enough.
import { useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { useQueryClient } from "@tanstack/react-query";
import { useStore } from "zustand";
import { apiErrorMessage } from "../core/api/apiError.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { clearPostOnboardingReturn, readPostOnboardingReturn } from "../core/session/postOnboardingReturn.ts";
import { fetchMe } from "../core/session/sessionCalls.ts";
import { addNotification } from "../core/ui/toastStore.ts";
import { isNativeLanguageOption, profileNativeLanguage, useNativeLanguagePrefill } from "../language/index.ts";
import { useBlockingOverlay } from "../ui/blockingOverlays.ts";
import { Button } from "../ui/Button.tsx";
import { LanguageFields, OccupationChoice, UnclosableDialog, withNative, type LanguagePair } from "./fields.tsx";
import { completeOnboarding, reportGateDeferred, reportWizardShown, saveStep, type OnboardingRecord } from "./onboardingApi.ts";
import { useOnboardingRecord } from "./useOnboardingRecord.ts";
import { GATE_SNOOZE_MS, gateSnoozeKey, gateState, isSnoozed, languageRequired, occupationChoices, singleOccupation, snooze } from "./steps.ts";
import "./onboarding.css";

export function CompactOnboardingGate({ openLandingDocument }: { openLandingDocument: boolean }) {
  const t = useT();
  const user = useStore(authStore, (s) => s.user);
  const record = useOnboardingRecord(Boolean(user));
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const [hidden, setHidden] = useState(false);
  const [saving, setSaving] = useState(false);
  const [pair, setPair] = useState<LanguagePair>(() => ({ native: user?.nativeLanguage ?? "", target: user?.targetLanguage ?? "en" }));
  const [occupation, setOccupation] = useState(user?.occupation ?? "");
  const reported = useRef(false);
  const autoCompleted = useRef(false);

  const data = record.data;
  const state = data && user ? gateState(data, user.nativeLanguage, isSnoozed(gateSnoozeKey(user.id), GATE_SNOOZE_MS)) : null;
  const config = data?.productConfig;
  const only = config ? singleOccupation(config.personas) : null;
  const selfCompleting = Boolean(config && !config.languageStep && only);
  const shown = state === "show" && !hidden && !selfCompleting;
  useBlockingOverlay(shown);

  useNativeLanguagePrefill(
    (update) => setPair((current) => withNative(current, update(current.native))),
    isNativeLanguageOption,
    Boolean(user && user.nativeLanguage == null),
  );

  useEffect(() => {
    if (!state || reported.current) return;
    reported.current = true;
    if (state === "show") reportWizardShown(2, "compact");
    else reportGateDeferred(state);
  }, [state]);

  async function afterComplete(completed: OnboardingRecord, entered: Partial<{ nativeLanguage: string; targetLanguage: string; occupation: string }>) {
    const profile = await fetchMe().catch(() => null);
    const current = authStore.getState().user;
    if (current && current.id === user?.id) {
      authStore.getState().setUser({ ...(profile ?? { ...current, ...entered }), onboardingCompleted: true });
    }
    queryClient.setQueryData(queryKeys.onboarding.progress, completed);
    void queryClient.invalidateQueries();
    const onDocument = pathname.startsWith("/documents/") && pathname !== "/documents/new";
    const returnPath = readPostOnboardingReturn();
    clearPostOnboardingReturn();
    if (onDocument) return;
    const landing = completed.landingDocumentId ? `/documents/${encodeURIComponent(completed.landingDocumentId)}` : null;
    const target = returnPath ?? landing;
    if (target) void navigate(target, { replace: true });
  }

  function failed(error: unknown) {
    addNotification({ type: "error", title: t("onboarding.compact.error_title"), message: apiErrorMessage(error) ?? t("onboarding.try_again") });
  }

  // No language to ask and one persona: nothing to show, the gate completes on its own.
  useEffect(() => {
    if (!selfCompleting || state !== "show" || !only || autoCompleted.current) return;
    autoCompleted.current = true;
    void (async () => {
      try {
        await saveStep(2, { occupation: only });
        await afterComplete(await completeOnboarding(openLandingDocument), { occupation: only });
      } catch (error) {
        failed(error);
      }
    })();
    // Once, when the record shows there is nothing to ask.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selfCompleting, state, only]);

  if (!shown || !data || !user || !config) return null;

  const required = languageRequired(data, user.nativeLanguage);
  const choices = occupationChoices(config.personas);
  const chosenOccupation = only ?? occupation;
  const canContinue = (!config.languageStep || (pair.native !== "" && pair.target !== "")) && chosenOccupation !== "";

  async function onContinue() {
    setSaving(true);
    try {
      const languages = config!.languageStep ? { nativeLanguage: pair.native.trim(), targetLanguage: pair.target.trim() } : {};
      await saveStep(2, { ...languages, occupation: chosenOccupation });
      await afterComplete(await completeOnboarding(openLandingDocument), { ...languages, occupation: chosenOccupation });
      setHidden(true);
    } catch (error) {
      failed(error);
    } finally {
      setSaving(false);
    }
  }

  async function onSkip() {
    setSaving(true);
    try {
      const saved = await saveStep(2, { skipped: true, skipReason: "compact_viewport" });
      queryClient.setQueryData(queryKeys.onboarding.progress, saved);
      const nativeKnown = !config!.languageStep || profileNativeLanguage(user!.nativeLanguage) !== null;
      const occupationKnown = Boolean(only ?? user!.occupation);
      if (nativeKnown && occupationKnown) {
        await afterComplete(await completeOnboarding(false), {});
      } else {
        snooze(gateSnoozeKey(user!.id), GATE_SNOOZE_MS);
      }
      setHidden(true);
    } catch (error) {
      failed(error);
    } finally {
      setSaving(false);
    }
  }

  return (
    <div className="ko-gate-backdrop">
      <UnclosableDialog className="ko-gate" labelledBy="ko-gate-title">
        <h2 id="ko-gate-title" className="ko-step__title">
          {t("onboarding.compact.title")}
        </h2>
        <p className="ko-step__body">{t("onboarding.compact.description")}</p>
        {config.languageStep ? <LanguageFields pair={pair} onChange={setPair} /> : null}
        {choices.length > 1 ? <OccupationChoice choices={choices} value={occupation} onChange={setOccupation} /> : null}
        <div className="ko-gate__actions">
          <Button variant="brand" disabled={!canContinue || saving} onClick={() => void onContinue()}>
            {saving ? t("onboarding.compact.saving") : t("onboarding.compact.continue")}
          </Button>
          {!required ? (
            <Button variant="ghost" disabled={saving} onClick={() => void onSkip()}>
              {t("onboarding.compact.skip")}
            </Button>
          ) : null}
        </div>
      </UnclosableDialog>
    </div>
  );
}

export default CompactOnboardingGate;
