// The "set up my editor" offer: what the writer is working on (with an optional
// deadline), what they do and their languages, in exchange for a free period of Pro.
// The deadline is a day of the writer's own calendar.
import { useMemo, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { apiErrorMessage } from "../core/api/apiError.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { useInterfaceLanguage, useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { fetchMe } from "../core/session/sessionCalls.ts";
import { addNotification } from "../core/ui/toastStore.ts";
import { useBlockingOverlay } from "../ui/blockingOverlays.ts";
import { Button } from "../ui/Button.tsx";
import { LanguageFields, OccupationChoice, UnclosableDialog, type LanguagePair } from "./fields.tsx";
import { submitSetup, type SetupView } from "./setupApi.ts";
import { OCCUPATIONS, dayToDate, localDay } from "./steps.ts";
import "./onboarding.css";

const MAX_WRITING_NOW = 500;

export function SetupModal({ view }: { view: SetupView }) {
  const t = useT();
  const locale = useInterfaceLanguage();
  const queryClient = useQueryClient();
  const [writingNow, setWritingNow] = useState("");
  const [deadline, setDeadline] = useState<string | null>(null);
  const [occupation, setOccupation] = useState(view.occupation ?? "");
  const [pair, setPair] = useState<LanguagePair>({ native: view.nativeLanguage ?? "", target: view.targetLanguage ?? "" });
  const [saving, setSaving] = useState(false);
  // Sent: the stored answer carries its time, and the dialog shows what changed.
  const done = view.submittedAt ? view : null;
  useBlockingOverlay(true);

  const today = localDay(new Date());
  const longDeadline = useMemo(() => {
    const date = deadline ? dayToDate(deadline) : null;
    return date ? new Intl.DateTimeFormat(locale, { dateStyle: "long" }).format(date) : null;
  }, [deadline, locale]);

  async function submit() {
    setSaving(true);
    try {
      const answer = await submitSetup({
        writingNow,
        deadlineOn: deadline ?? undefined,
        occupation,
        nativeLanguage: pair.native,
        targetLanguage: pair.target,
      });
      queryClient.setQueryData(queryKeys.setup.view, answer);
      void queryClient.invalidateQueries({ queryKey: queryKeys.onboarding.all });
      const profile = await fetchMe().catch(() => null);
      if (profile && authStore.getState().user?.id === profile.id) authStore.getState().setUser(profile);
    } catch (error) {
      addNotification({ type: "error", title: t("onboarding.compact.error_title"), message: apiErrorMessage(error) ?? t("onboarding.try_again") });
    } finally {
      setSaving(false);
    }
  }

  const granted = done?.compGrantedAt ? (done.compMonths ?? view.compMonths ?? 0) : 0;

  return (
    <div className="ko-gate-backdrop">
      <UnclosableDialog className="ko-gate ko-setup" labelledBy="ko-setup-title">
        {done ? (
          <>
            <h2 id="ko-setup-title" className="ko-step__title">
              {t("setup.done_title")}
            </h2>
            <ul className="ko-setup__done">
              {granted > 0 ? (
                <li>
                  <strong>{t("setup.done_pro", { count: granted })}</strong> {t("setup.done_pro_note")}
                </li>
              ) : null}
              <li>
                <strong>{t("setup.done_editor")}</strong> {t("setup.done_editor_note")}
              </li>
            </ul>
            <div className="ko-gate__actions">
              <Button variant="brand" onClick={() => window.location.reload()}>
                {t("setup.start_writing")}
              </Button>
            </div>
          </>
        ) : (
          <form
            onSubmit={(e) => {
              e.preventDefault();
              void submit();
            }}
          >
            <h2 id="ko-setup-title" className="ko-step__title">
              {t("setup.title")}
            </h2>
            <p className="ko-step__body">{t("setup.subtitle")}</p>
            <div className="ko-field">
              <label htmlFor="ko-setup-writing" className="ko-field__label">
                {t("setup.writing_now")}
              </label>
              <textarea
                id="ko-setup-writing"
                className="ko-textarea"
                rows={2}
                maxLength={MAX_WRITING_NOW}
                placeholder={t("setup.writing_now_placeholder")}
                value={writingNow}
                onChange={(e) => setWritingNow(e.target.value.slice(0, MAX_WRITING_NOW))}
              />
              {deadline === null ? (
                <Button type="button" variant="link" size="bare" onClick={() => setDeadline("")}>
                  {t("setup.add_deadline")}
                </Button>
              ) : (
                <div className="ko-deadline">
                  <label htmlFor="ko-setup-deadline" className="ko-field__label">
                    {t("setup.deadline")}
                  </label>
                  <input
                    id="ko-setup-deadline"
                    type="date"
                    className="ko-select"
                    min={today}
                    value={deadline}
                    onChange={(e) => setDeadline(e.target.value)}
                  />
                  {longDeadline ? <span className="ko-deadline__long">{longDeadline}</span> : null}
                  <Button type="button" variant="ghost" size="sm" onClick={() => setDeadline(null)}>
                    {t("setup.clear")}
                  </Button>
                </div>
              )}
            </div>
            <OccupationChoice choices={OCCUPATIONS} value={occupation} onChange={setOccupation} />
            <LanguageFields
              pair={pair}
              onChange={setPair}
              nativeLabelKey="setup.native_language"
              targetLabelKey="setup.target_language"
              nativeFromWritingLanguages
            />
            <p className="ko-setup__footer">{t("setup.footer", { count: view.compMonths ?? 0 })}</p>
            <div className="ko-gate__actions">
              <Button type="submit" variant="brand" disabled={saving}>
                {saving ? t("onboarding.compact.saving") : t("setup.submit")}
              </Button>
            </div>
          </form>
        )}
      </UnclosableDialog>
    </div>
  );
}

export default SetupModal;
