// A small card that asks a signed-in writer without a native language for it. "Not
// now" (or closing it) puts it off for twelve hours.
import { useState } from "react";
import { X } from "lucide-react";
import { useStore } from "zustand";
import { apiErrorMessage } from "../core/api/apiError.ts";
import { useToolState } from "../core/flags/hooks.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { updateProfile } from "../core/session/updateProfile.ts";
import { addNotification } from "../core/ui/toastStore.ts";
import { browserLanguages, guessNativeLanguage, isValidNativeLanguage, nativeLanguageOptions, profileNativeLanguage } from "../language/index.ts";
import { Button } from "../ui/Button.tsx";
import { LanguageSelect } from "./fields.tsx";
import { PROMPT_SNOOZE_MS, isSnoozed, promptSnoozeKey, snooze } from "./steps.ts";
import "./onboarding.css";

export function NativeLanguagePrompt() {
  const t = useT();
  const user = useStore(authStore, (s) => s.user);
  const translate = useToolState("translate");
  const [language, setLanguage] = useState(() => guessNativeLanguage(browserLanguages()) ?? "");
  const [saving, setSaving] = useState(false);
  const [closed, setClosed] = useState(false);

  if (!user || closed || translate === "off") return null;
  if (profileNativeLanguage(user.nativeLanguage) !== null) return null;
  if (isSnoozed(promptSnoozeKey(user.id), PROMPT_SNOOZE_MS)) return null;

  const later = () => {
    snooze(promptSnoozeKey(user.id), PROMPT_SNOOZE_MS);
    setClosed(true);
  };

  async function save() {
    setSaving(true);
    try {
      await updateProfile({ nativeLanguage: language });
      setClosed(true);
    } catch (error) {
      addNotification({ type: "error", title: t("native_language_prompt.error"), message: apiErrorMessage(error) ?? t("onboarding.try_again") });
    } finally {
      setSaving(false);
    }
  }

  return (
    <section className="ko-prompt" role="dialog" aria-labelledby="ko-prompt-title" aria-describedby="ko-prompt-body">
      <button type="button" className="ko-prompt__close" aria-label={t("native_language_prompt.later")} onClick={later}>
        <X size={16} aria-hidden="true" />
      </button>
      <h2 id="ko-prompt-title" className="ko-prompt__title">
        {t("native_language_prompt.title")}
      </h2>
      <p id="ko-prompt-body" className="ko-step__body">
        {t("native_language_prompt.description")}
      </p>
      <LanguageSelect label={t("native_language_prompt.label")} value={language} onChange={setLanguage} options={nativeLanguageOptions} />
      <div className="ko-gate__actions ko-gate__actions--row">
        <Button variant="ghost" disabled={saving} onClick={later}>
          {t("native_language_prompt.later")}
        </Button>
        <Button variant="brand" disabled={saving || !isValidNativeLanguage(language)} onClick={() => void save()}>
          {t("native_language_prompt.confirm")}
        </Button>
      </div>
    </section>
  );
}

export default NativeLanguagePrompt;
