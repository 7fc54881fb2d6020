// Settings → Interface: language, colour scheme, fonts and scale.
import type { InterfaceFont, TextFont, ThemeMode, UiScale } from "../../core/brand/theme.ts";
import { interfaceLanguageNames, interfaceLanguages, type InterfaceLanguage } from "../../core/i18n/languages.ts";
import { useT } from "../../core/i18n/useT.ts";
import { interfaceStore } from "../../core/ui/interfaceStore.ts";
import { ChoiceButtons, SettingsGroup, SettingsRow } from "./controls.tsx";

const TEXT_FONT_FACE: Record<TextFont, string> = {
  system: "var(--font-system-stack, system-ui, sans-serif)",
  inter: "var(--font-inter, Inter, sans-serif)",
  georgia: "var(--font-georgia, Georgia, serif)",
};

export function InterfaceSection() {
  const t = useT();
  const s = interfaceStore();
  return (
    <div className="ks-section">
      <SettingsGroup>
        <SettingsRow
          title={t("settings.general.interface_language_title")}
          control={
            <ChoiceButtons<InterfaceLanguage>
              label={t("settings.general.interface_language_title")}
              value={s.locale}
              choices={interfaceLanguages.map((code) => ({ value: code, label: interfaceLanguageNames[code] }))}
              onChange={(code) => s.setUiLocale(code)}
            />
          }
        />
        <SettingsRow
          title={t("settings.interface.base_color_title")}
          subtitle={t("settings.interface.base_color_subtitle")}
          control={
            <ChoiceButtons<ThemeMode>
              label={t("settings.interface.base_color_title")}
              value={s.theme}
              choices={[
                { value: "dark", label: t("settings.interface.theme_dark") },
                { value: "light", label: t("settings.interface.theme_light") },
                { value: "system", label: t("settings.interface.theme_system") },
              ]}
              onChange={s.setTheme}
            />
          }
        />
        <SettingsRow
          title={t("settings.interface.interface_font_title")}
          control={
            <ChoiceButtons<InterfaceFont>
              label={t("settings.interface.interface_font_title")}
              value={s.interfaceFont}
              choices={[
                { value: "inter", label: "Inter" },
                { value: "system", label: "System UI" },
              ]}
              onChange={s.setInterfaceFont}
            />
          }
        />
        <SettingsRow
          title={t("settings.interface.text_font_title")}
          control={
            <ChoiceButtons<TextFont>
              label={t("settings.interface.text_font_title")}
              value={s.textFont}
              choices={[
                { value: "system", label: "System Sans", style: { fontFamily: TEXT_FONT_FACE.system } },
                { value: "inter", label: "Inter", style: { fontFamily: TEXT_FONT_FACE.inter } },
                { value: "georgia", label: "Georgia", style: { fontFamily: TEXT_FONT_FACE.georgia } },
              ]}
              onChange={s.setTextFont}
            />
          }
        />
        <SettingsRow
          title={t("settings.interface.font_size_title")}
          subtitle={t("settings.interface.font_size_subtitle")}
          control={
            <ChoiceButtons<UiScale>
              label={t("settings.interface.font_size_title")}
              value={s.uiScale}
              choices={[
                { value: "sm", label: t("settings.interface.font_size_small") },
                { value: "md", label: t("settings.interface.font_size_medium") },
                { value: "lg", label: t("settings.interface.font_size_large") },
              ]}
              onChange={s.setUiScale}
            />
          }
        />
      </SettingsGroup>
    </div>
  );
}
