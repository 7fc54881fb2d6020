// Settings → General: the account card (or the profile view it opens), then the
// editor settings: translation languages and gestures, inline suggestions, the default
// paraphrase style and which tools the editor shows.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { offersHumanize } from "../../core/brand/brands.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { useModuleFlags, useRuntimeConfig, useToolFlags } from "../../core/flags/hooks.ts";
import { moduleFlagsKey } from "../../core/flags/queries.ts";
import { runtimeSwitch } from "../../core/flags/runtimeConfig.ts";
import { supportedLanguages } from "../../core/i18n/languages.ts";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { languagePreferences, PARAPHRASE_MODES, REPLACE_BEHAVIORS } from "../../language/index.ts";
import { AccountCard, ProfileView } from "./Profile.tsx";
import { ChoiceButtons, SettingsGroup, SettingsRow, Switch } from "./controls.tsx";
import { fetchMyModules, setModuleHidden, type ModuleVisibility } from "./settingsApi.ts";
import { editorRows, type EditorRowKey } from "./editorRows.ts";
import { toastFailure } from "./failure.ts";
import { updateProfile } from "../../core/session/updateProfile.ts";

export function GeneralSection() {
  const [view, setView] = useState<"card" | "profile">("card");
  return (
    <div className="ks-section">
      {view === "card" ? <AccountCard onManage={() => setView("profile")} /> : <ProfileView onLeave={() => setView("card")} />}
      {view === "card" ? <EditorSettings /> : null}
    </div>
  );
}

function EditorSettings() {
  const tools = useToolFlags(["translate", "grammar", "paraphrase", "cowriter", "comments"]).flags;
  const runtime = useRuntimeConfig();
  const translateOn = tools.translate === "on";
  const autocompleteOn = runtimeSwitch(runtime, "autocompleteEnabled");
  return (
    <>
      {translateOn ? <TranslateSettings /> : null}
      {autocompleteOn ? <AutocompleteSettings titled={!translateOn} /> : null}
      <ParaphraseSettings />
      <EditorTools tools={tools} />
    </>
  );
}

function LanguagePicker({
  id,
  value,
  exclude,
  onChange,
  label,
}: {
  id: string;
  value: string | null;
  exclude: string | null;
  onChange: (code: string) => void;
  label: string;
}) {
  return (
    <select id={id} className="ks-select" value={value ?? ""} aria-label={label} onChange={(e) => onChange(e.target.value)}>
      {value === null ? <option value="" disabled /> : null}
      {supportedLanguages
        .filter((l) => l.code !== exclude)
        .map((l) => (
          <option key={l.code} value={l.code}>
            {l.flag} {l.nativeName}
          </option>
        ))}
    </select>
  );
}

type TranslateSwitch =
  | "translatorInlineTooltipEnabled"
  | "translatorTypingTranslationEnabled"
  | "translatorNativeSentenceEnabled"
  | "translatorShiftHoverEnabled"
  | "translatorDoubleClickEnabled";

// The gestures of inline translation, in the order a writer meets them. They only act
// while inline translation is on, so they are greyed out with it off.
const GESTURE_SWITCHES: readonly { field: TranslateSwitch; title: string; subtitle: string }[] = [
  { field: "translatorInlineTooltipEnabled", title: "translate.settings.hover_title", subtitle: "translate.settings.hover_subtitle" },
  { field: "translatorTypingTranslationEnabled", title: "translate.settings.typing_title", subtitle: "translate.settings.typing_subtitle" },
  { field: "translatorNativeSentenceEnabled", title: "translate.settings.sentence_title", subtitle: "translate.settings.sentence_subtitle" },
  { field: "translatorShiftHoverEnabled", title: "settings.general.gesture_shift_hover_title", subtitle: "settings.general.gesture_shift_hover_subtitle" },
  { field: "translatorDoubleClickEnabled", title: "settings.general.gesture_double_click_title", subtitle: "settings.general.gesture_double_click_subtitle" },
];

function TranslateSettings() {
  const t = useT();
  const user = authStore((s) => s.user);
  const prefs = languagePreferences();
  const save = async (field: "nativeLanguage" | "targetLanguage", code: string) => {
    try {
      await updateProfile({ [field]: code });
    } catch (error) {
      toastFailure(t("settings.account.profile_update_failed_title"), error, t("settings.account.profile_update_failed_message"));
    }
  };
  const from = user?.nativeLanguage ?? null;
  const to = user?.targetLanguage ?? null;
  return (
    <SettingsGroup title={t("settings.general.translate_title")}>
      <SettingsRow
        title={t("settings.general.translate_from_title")}
        htmlFor="ks-translate-from"
        control={
          <LanguagePicker id="ks-translate-from" label={t("settings.general.translate_from_title")} value={from} exclude={to} onChange={(c) => void save("nativeLanguage", c)} />
        }
      />
      <SettingsRow
        title={t("settings.general.translate_to_title")}
        htmlFor="ks-translate-to"
        control={
          <LanguagePicker id="ks-translate-to" label={t("settings.general.translate_to_title")} value={to} exclude={from} onChange={(c) => void save("targetLanguage", c)} />
        }
      />
      <SettingsRow
        title={t("settings.general.inline_translation_title")}
        subtitle={t("translate.inline_toggle_hint")}
        control={<Switch label={t("settings.general.inline_translation_title")} checked={prefs.translatorInlineEnabled} onChange={(on) => prefs.set("translatorInlineEnabled", on)} />}
      />
      {GESTURE_SWITCHES.map(({ field, title, subtitle }) => (
        <SettingsRow
          key={field}
          title={t(title)}
          subtitle={t(subtitle)}
          control={<Switch label={t(title)} checked={prefs[field]} disabled={!prefs.translatorInlineEnabled} onChange={(on) => prefs.set(field, on)} />}
        />
      ))}
      <SettingsRow
        title={t("translate.settings.replace_title")}
        control={
          <ChoiceButtons
            label={t("translate.settings.replace_title")}
            value={prefs.translatorReplaceBehavior}
            disabled={!prefs.translatorInlineEnabled || !prefs.translatorTypingTranslationEnabled}
            choices={REPLACE_BEHAVIORS.map((value) => ({ value, label: t(`translate.settings.replace_${value}`) }))}
            onChange={(value) => prefs.set("translatorReplaceBehavior", value)}
          />
        }
      />
    </SettingsGroup>
  );
}

function AutocompleteSettings({ titled }: { titled: boolean }) {
  const t = useT();
  const prefs = languagePreferences();
  const rows = (
    <>
      <SettingsRow
        title={t("settings.general.autocomplete_inline_title")}
        subtitle={t("settings.general.autocomplete_inline_subtitle")}
        control={<Switch label={t("settings.general.autocomplete_inline_title")} checked={prefs.autocompleteEnabled} onChange={(on) => prefs.set("autocompleteEnabled", on)} />}
      />
      <SettingsRow
        title={t("settings.general.autocomplete_cite_title")}
        control={
          <Switch
            label={t("settings.general.autocomplete_cite_title")}
            checked={prefs.autocompleteCiteLibrary}
            disabled={!prefs.autocompleteEnabled}
            onChange={(on) => prefs.set("autocompleteCiteLibrary", on)}
          />
        }
      />
    </>
  );
  return titled ? <SettingsGroup title={t("settings.general.autocomplete_title")}>{rows}</SettingsGroup> : <SettingsGroup>{rows}</SettingsGroup>;
}

function ParaphraseSettings() {
  const t = useT();
  const brand = useBrand();
  const mode = languagePreferences((s) => s.paraphraseDefaultMode);
  const modes = PARAPHRASE_MODES.filter((m) => m !== "humanize" || offersHumanize(brand));
  return (
    <SettingsGroup title={t("settings.general.paraphrase_title")}>
      <SettingsRow
        title={t("settings.general.paraphrase_default_title")}
        htmlFor="ks-paraphrase-mode"
        control={
          <select
            id="ks-paraphrase-mode"
            className="ks-select"
            value={mode}
            onChange={(e) => languagePreferences.getState().set("paraphraseDefaultMode", e.target.value as (typeof PARAPHRASE_MODES)[number])}
          >
            {modes.map((m) => (
              <option key={m} value={m}>
                {t(`paraphrase.mode.${m}`)}
              </option>
            ))}
          </select>
        }
      />
    </SettingsGroup>
  );
}

const ROW_TEXT: Record<EditorRowKey, { title: string; subtitle: string }> = {
  translate: { title: "settings.editor_tools.translate", subtitle: "settings.editor_tools.translate_hint" },
  grammar: { title: "settings.editor_tools.grammar", subtitle: "settings.editor_tools.grammar_hint" },
  paraphrase: { title: "settings.editor_tools.paraphrase", subtitle: "settings.editor_tools.paraphrase_hint" },
  cowriter: { title: "settings.editor_tools.cowriter", subtitle: "settings.editor_tools.cowriter_hint" },
  comments: { title: "settings.editor_tools.comments", subtitle: "settings.editor_tools.comments_hint" },
  knowledge_base: { title: "settings.editor_tools.knowledge_base", subtitle: "settings.editor_tools.knowledge_base_hint" },
};

function EditorTools({ tools }: { tools: Record<string, string> }) {
  const t = useT();
  const pages = useModuleFlags();
  const queryClient = useQueryClient();
  const visibility = useQuery({ queryKey: queryKeys.setup.myModules, queryFn: ({ signal }) => fetchMyModules(signal), staleTime: 60_000 });
  const change = useMutation({
    mutationFn: ({ key, on }: { key: EditorRowKey; on: boolean }) => setModuleHidden(key, !on),
    onSuccess: (answer: ModuleVisibility) => {
      queryClient.setQueryData(queryKeys.setup.myModules, answer);
      void queryClient.invalidateQueries({ queryKey: moduleFlagsKey });
    },
    onError: (error) =>
      toastFailure(t("settings.editor_tools.change_failed_title"), error, t("settings.common.try_again")),
  });
  if (!visibility.data) return null;
  const rows = editorRows({ ...tools, knowledge_base: pages.knowledge_base }, visibility.data);
  if (rows.length === 0) return null;
  return (
    <SettingsGroup title={t("settings.editor_tools.title")}>
      {rows.map(({ key, on }) => (
        <SettingsRow
          key={key}
          title={t(ROW_TEXT[key].title)}
          subtitle={t(ROW_TEXT[key].subtitle)}
          control={<Switch label={t(ROW_TEXT[key].title)} checked={on} disabled={change.isPending} onChange={(next) => change.mutate({ key, on: next })} />}
        />
      ))}
    </SettingsGroup>
  );
}
