// "/onboarding": the set-up wizard of a new account on a wide screen. It cannot be
// closed; each step is saved before the next one shows, and finishing lands the
// writer in their first document. Narrow screens and finished accounts are sent on.
import { useEffect, useMemo, useRef, useState } from "react";
import { Navigate, useLocation, useNavigate } from "react-router";
import { useQueryClient } from "@tanstack/react-query";
import { useStore } from "zustand";
import { apiErrorMessage } from "../core/api/apiError.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { useBrand } from "../core/brand/BrandContext.tsx";
import { useModuleFlags, useRuntimeConfig } from "../core/flags/hooks.ts";
import { runtimeSwitch } from "../core/flags/runtimeConfig.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { clearPostOnboardingReturn, isPostOnboardingPath, readPostOnboardingReturn, writePostOnboardingReturn } from "../core/session/postOnboardingReturn.ts";
import { fetchMe } from "../core/session/sessionCalls.ts";
import { updateProfile } from "../core/session/updateProfile.ts";
import { tourStore } from "../core/ui/tourStore.ts";
import { AuthorshipDisclosureDialog } from "../integrity/index.ts";
import { isNativeLanguageOption, useNativeLanguagePrefill } from "../language/index.ts";
import { useBlockingOverlay } from "../ui/blockingOverlays.ts";
import { Button } from "../ui/Button.tsx";
import { LanguageFields, OccupationChoice, UnclosableDialog, withNative, type LanguagePair } from "./fields.tsx";
import { completeOnboarding, reportGateDeferred, reportWizardShown, saveStep, type OnboardingRecord } from "./onboardingApi.ts";
import {
  PROFICIENCY_LEVELS,
  checkoutIntentPath,
  hiddenStepRecords,
  initialStep,
  landingPath,
  occupationChoices,
  shownSteps,
  type WizardStep,
} from "./steps.ts";
import { useCompactViewport } from "./useCompactViewport.ts";
import { useOnboardingRecord } from "./useOnboardingRecord.ts";
import "./onboarding.css";

const SLOW_AFTER_MS = 8_000;

function takeReturnPath(): string | null {
  const path = readPostOnboardingReturn();
  if (path) clearPostOnboardingReturn();
  return path;
}

export function OnboardingPage() {
  const user = useStore(authStore, (s) => s.user);
  const location = useLocation();
  const compact = useCompactViewport();
  const [landing, setLanding] = useState<string | null>(null);
  const reportedNarrow = useRef(false);

  // Coming from one of the "new document" intents, the writer goes back there afterwards.
  useEffect(() => {
    const from = (location.state as { from?: { pathname?: unknown; search?: unknown } } | null)?.from;
    const path = from ? String(from.pathname ?? "") + String(from.search ?? "") : "";
    if (path.startsWith("/documents/new?") && isPostOnboardingPath(path)) writePostOnboardingReturn(path);
  }, [location.state]);

  const done = user ? user.onboardingCompleted && user.nativeLanguage != null : false;
  useEffect(() => {
    if (user && compact && !done && !landing && !reportedNarrow.current) {
      reportedNarrow.current = true;
      reportGateDeferred("viewport");
    }
  }, [user, compact, done, landing]);

  if (!user) return null;
  if (landing || done || compact) {
    const to = landing ?? checkoutIntentPath(location.search) ?? takeReturnPath() ?? "/documents";
    return <Navigate to={to} replace />;
  }
  return <Wizard onFinished={setLanding} />;
}

function Wizard({ onFinished }: { onFinished: (landing: string) => void }) {
  const t = useT();
  const brand = useBrand();
  const user = useStore(authStore, (s) => s.user)!;
  const queryClient = useQueryClient();
  const runtime = useRuntimeConfig();
  const flags = useModuleFlags();
  const location = useLocation();
  const navigate = useNavigate();
  const record = useOnboardingRecord();
  useBlockingOverlay(true);

  const proficiencyStep = runtimeSwitch(runtime, "onboardingProficiencyStepEnabled");
  const data = record.data;
  const steps = useMemo(() => (data ? shownSteps(data.productConfig, proficiencyStep) : []), [data, proficiencyStep]);

  const [step, setStep] = useState<WizardStep | null>(null);
  const [pair, setPair] = useState<LanguagePair>(() => ({ native: user.nativeLanguage ?? "", target: user.targetLanguage ?? "en" }));
  const [occupation, setOccupation] = useState<string>(() => user.occupation ?? "");
  const [authorship, setAuthorship] = useState<"enabled" | "not_now" | null>(null);
  const [disclosureOpen, setDisclosureOpen] = useState(false);
  const [enabling, setEnabling] = useState(false);
  const [proficiency, setProficiency] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [finishing, setFinishing] = useState(false);
  const [slow, setSlow] = useState(false);
  const started = useRef(false);

  useNativeLanguagePrefill(
    (update) => setPair((current) => withNative(current, update(current.native))),
    isNativeLanguageOption,
    user.nativeLanguage == null,
  );

  useEffect(() => {
    if (!data || started.current) return;
    started.current = true;
    if (data.capturedData.occupation && typeof data.capturedData.occupation === "string") setOccupation(data.capturedData.occupation);
    const first = initialStep(data, user.nativeLanguage == null, steps);
    if (first === null) {
      void finish(data);
      return;
    }
    setStep(first);
    reportWizardShown(first, "wizard");
    // Started once, when the record first arrives.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [data]);

  useEffect(() => {
    if (!finishing) return;
    const timer = setTimeout(() => setSlow(true), SLOW_AFTER_MS);
    return () => clearTimeout(timer);
  }, [finishing]);

  async function finish(current: OnboardingRecord) {
    setError(null);
    setFinishing(true);
    setSlow(false);
    await Promise.all(hiddenStepRecords(current.productConfig, steps).map(({ step: n, body }) => saveStep(n, body).catch(() => null)));
    let completed: OnboardingRecord;
    try {
      completed = await completeOnboarding(true);
    } catch {
      setFinishing(false);
      setError(t("onboarding.error"));
      return;
    }
    const profile = await fetchMe().catch(() => null);
    const noLanguageStep = !current.productConfig.languageStep;
    const base = profile ?? authStore.getState().user;
    if (base && base.id === user.id) {
      authStore.getState().setUser({
        ...base,
        onboardingCompleted: true,
        nativeLanguage: base.nativeLanguage ?? (noLanguageStep ? "en" : pair.native || null),
        targetLanguage: base.targetLanguage ?? (noLanguageStep ? "en" : pair.target || null),
      });
    }
    queryClient.setQueryData(queryKeys.onboarding.progress, completed);
    const landingDefault = landingPath({
      landing: completed.productConfig.landing,
      landingDocumentId: completed.landingDocumentId,
      welcomeDocumentId: completed.welcomeDocumentId,
      cowriterOff: flags.cowriter === "off",
      searchOff: flags.search_surface === "off",
      documentsOff: flags.documents === "off",
      draftsEnabled: runtimeSwitch(runtime, "draftsEnabled"),
    });
    const returnPath = takeReturnPath();
    const target = returnPath ?? checkoutIntentPath(location.search) ?? landingDefault;
    void queryClient.invalidateQueries({ queryKey: queryKeys.documents.all });
    void queryClient.invalidateQueries({ queryKey: queryKeys.library.all });
    void queryClient.invalidateQueries({ queryKey: queryKeys.folders.all });
    const toDocument = target.startsWith("/documents/") && !target.startsWith("/documents/new?wizard=");
    if (runtimeSwitch(runtime, "tourEnabled") && (toDocument || returnPath)) tourStore.getState().scheduleStart();
    onFinished(target);
    void navigate(target, { replace: true });
  }

  /** Saves one step; the wizard moves on only once the server has it. */
  async function save(n: WizardStep, body: Record<string, unknown>, afterSave?: () => void) {
    if (!data || busy) return;
    setBusy(true);
    setError(null);
    try {
      const saved = await saveStep(n, body);
      afterSave?.();
      queryClient.setQueryData(queryKeys.onboarding.progress, saved);
      advance(saved);
    } catch (err) {
      setError(apiErrorMessage(err) ?? t("onboarding.save_step_failed"));
    } finally {
      setBusy(false);
    }
  }

  function next() {
    if (step === 1) {
      const languages = { nativeLanguage: pair.native.trim(), targetLanguage: pair.target.trim() };
      return save(1, languages, () => authStore.getState().updateUser(languages));
    }
    if (step === 2) return save(2, { occupation });
    if (step === 3) return save(3, {});
    if (step === 4) return save(4, { proficiencyLevel: proficiency });
  }

  function advance(saved: OnboardingRecord) {
    const index = steps.indexOf(step!);
    const following = steps[index + 1];
    if (following === undefined) void finish(saved);
    else setStep(following);
  }

  async function enableAuthorship() {
    setEnabling(true);
    try {
      await updateProfile({ authorshipProtectionEnabled: true });
      setAuthorship("enabled");
      setDisclosureOpen(false);
    } catch (err) {
      setDisclosureOpen(false);
      setError(apiErrorMessage(err) ?? t("onboarding.save_step_failed"));
    } finally {
      setEnabling(false);
    }
  }

  const index = step === null ? -1 : steps.indexOf(step);
  const last = index === steps.length - 1;
  const canGoOn =
    step === 1
      ? pair.native !== "" && pair.target !== ""
      : step === 2
        ? occupation !== ""
        : step === 3
          ? authorship !== null
          : step === 4
            ? proficiency !== ""
            : false;

  return (
    <div className="ko-takeover">
      <UnclosableDialog className="ko-wizard" labelledBy="ko-wizard-title">
        <header className="ko-wizard__head">
          <h1 id="ko-wizard-title" className="ko-wizard__title">
            {t("onboarding.title", { brand: brand.name })}
          </h1>
          <p className="ko-wizard__subtitle">{t("onboarding.subtitle")}</p>
          {steps.length > 0 && index >= 0 && !finishing ? (
            <ol className="ko-progress" aria-label={t("onboarding.wizard.progress_aria", { step: index + 1, total: steps.length })}>
              {steps.map((s, i) => (
                <li key={s} className="ko-progress__dot" data-state={i < index ? "done" : i === index ? "current" : "todo"} />
              ))}
            </ol>
          ) : null}
        </header>

        {finishing ? (
          <div className="ko-preparing" role="status">
            <span className="ko-spinner" aria-hidden="true" />
            <h2 className="ko-step__title">{t("onboarding.preparing.title")}</h2>
            <p className="ko-step__body">{t(slow ? "onboarding.preparing.slow" : "onboarding.preparing.body")}</p>
          </div>
        ) : record.isError ? (
          <div className="ko-step">
            <p role="alert" className="ko-alert">
              {t("onboarding.load_failed")}
            </p>
            <Button variant="outline" onClick={() => void record.refetch()}>
              {t("onboarding.retry")}
            </Button>
          </div>
        ) : step === null ? (
          <div className="ko-preparing" role="status">
            <span className="ko-spinner" aria-hidden="true" />
          </div>
        ) : (
          <form
            className="ko-step"
            onSubmit={(e) => {
              e.preventDefault();
              if (canGoOn) void next();
            }}
          >
            {step === 1 ? (
              <>
                <h2 className="ko-step__title">{t("onboarding.wizard.languages_title")}</h2>
                <LanguageFields pair={pair} onChange={setPair} />
              </>
            ) : null}
            {step === 2 ? (
              <OccupationChoice choices={occupationChoices(data!.productConfig.personas)} value={occupation} onChange={setOccupation} />
            ) : null}
            {step === 3 ? (
              <>
                <h2 className="ko-step__title">{t("onboarding.certificate.title")}</h2>
                <p className="ko-step__body">{t("onboarding.certificate.body")}</p>
                <div className="ko-choices__grid ko-choices__grid--two">
                  <button
                    type="button"
                    className="ko-choice"
                    data-checked={authorship === "enabled" ? "true" : undefined}
                    aria-pressed={authorship === "enabled"}
                    onClick={() => (authorship === "enabled" ? undefined : setDisclosureOpen(true))}
                  >
                    {t(authorship === "enabled" ? "onboarding.certificate.enabled" : "onboarding.certificate.enable")}
                  </button>
                  <button
                    type="button"
                    className="ko-choice"
                    data-checked={authorship === "not_now" ? "true" : undefined}
                    aria-pressed={authorship === "not_now"}
                    disabled={authorship === "enabled"}
                    onClick={() => setAuthorship("not_now")}
                  >
                    {t("onboarding.certificate.not_now")}
                  </button>
                </div>
                <AuthorshipDisclosureDialog
                  open={disclosureOpen}
                  loading={enabling}
                  onOpenChange={setDisclosureOpen}
                  onConfirm={() => void enableAuthorship()}
                />
              </>
            ) : null}
            {step === 4 ? (
              <fieldset className="ko-choices">
                <legend className="ko-field__label">{t("onboarding.wizard.proficiency_label")}</legend>
                <div className="ko-choices__grid ko-choices__grid--three">
                  {PROFICIENCY_LEVELS.map((level) => (
                    <label key={level} className="ko-choice ko-choice--tall" data-checked={proficiency === level ? "true" : undefined}>
                      <input type="radio" name="proficiency" value={level} checked={proficiency === level} onChange={() => setProficiency(level)} />
                      <strong>{t(`onboarding.proficiency.${level}`)}</strong>
                      <span>{t(`onboarding.proficiency.${level}_hint`)}</span>
                    </label>
                  ))}
                </div>
              </fieldset>
            ) : null}

            {error ? (
              <p role="alert" className="ko-alert">
                {error}
              </p>
            ) : null}

            <div className="ko-actions">
              {index > 0 ? (
                <Button type="button" variant="ghost" disabled={busy} onClick={() => setStep(steps[index - 1]!)}>
                  {t("onboarding.wizard.back")}
                </Button>
              ) : (
                <span />
              )}
              <div className="ko-actions__end">
                {step === 4 ? (
                  <Button type="button" variant="ghost" disabled={busy} onClick={() => void save(4, { skipped: true, skipReason: "step_4_skip" })}>
                    {t("onboarding.wizard.skip")}
                  </Button>
                ) : null}
                <Button type="submit" variant="brand" disabled={!canGoOn || busy}>
                  {t(last ? "onboarding.wizard.finish" : "onboarding.wizard.next")}
                </Button>
              </div>
            </div>
          </form>
        )}
      </UnclosableDialog>
    </div>
  );
}

export default OnboardingPage;
