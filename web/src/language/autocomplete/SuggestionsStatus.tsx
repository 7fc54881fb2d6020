// The status bar's inline-suggestions switch: the same switch as in Settings, this
// month's use of suggestions, and a way to the other writing settings.
import { Sparkle } from "lucide-react";
import { useStore } from "zustand";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { runtimeSwitch } from "../../core/flags/runtimeConfig.ts";
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { Popover, PopoverContent, PopoverTrigger, Tooltip } from "../../ui/overlays.tsx";
import { openSettingsModal } from "../../account/index.ts";
import { useQuota } from "../../billing/index.ts";
import { languagePreferences } from "../preferences.ts";

const FEATURE = "autocomplete.suggestions";

export function SuggestionsStatus() {
  const t = useT();
  const runtime = useRuntimeConfig();
  const on = useStore(languagePreferences, (s) => s.autocompleteEnabled);
  const quota = useQuota();
  if (!runtimeSwitch(runtime, "autocompleteEnabled")) return null;
  const usage = quota.data?.features[FEATURE];
  const label = t("settings.general.autocomplete_title");
  return (
    <Popover>
      <Tooltip label={label}>
        <PopoverTrigger className="kc-status__button" aria-label={label} data-suggestions={on ? "on" : "off"}>
          <Sparkle size={14} aria-hidden="true" style={on ? undefined : { opacity: 0.45 }} />
        </PopoverTrigger>
      </Tooltip>
      <PopoverContent side="top" align="end" label={label}>
        <div className="kc-layers">
          <label className="kc-layers__row">
            <span>{label}</span>
            <input type="checkbox" role="switch" checked={on} onChange={(event) => languagePreferences.getState().set("autocompleteEnabled", event.target.checked)} />
          </label>
          {usage ? (
            <p className="kc-layers__title">
              {usage.limit === null ? usage.used.toLocaleString() : `${usage.used.toLocaleString()} / ${usage.limit.toLocaleString()}`}{" "}
              {t("settings.general.autocomplete_quota_unit")}
            </p>
          ) : null}
          <Button variant="link" size="sm" onClick={() => openSettingsModal("general")}>
            {t("status.autocomplete_more_settings")}
          </Button>
        </div>
      </PopoverContent>
    </Popover>
  );
}
