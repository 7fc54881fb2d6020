// Settings → Hotkeys: every action with its keys as caps; a click records new keys.
// While a row records, each key press is taken before anything else on the page sees
// it (Escape included, so it does not close the dialog).
import { useEffect, useState } from "react";
import { useModuleFlags, useToolFlags } from "../../core/flags/hooks.ts";
import { registeredModules } from "../../core/features/moduleRegistry.ts";
import { useT } from "../../core/i18n/useT.ts";
import { hotkeyStore, setHotkey } from "../../core/ui/hotkeyStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { SettingsGroup } from "./controls.tsx";
import { hotkeyCaps, recordKey } from "./hotkeyRecorder.ts";
import { hotkeyGroups } from "./hotkeyRows.ts";

/** Every action's keys: the stored ones over the right-panel modules' own defaults. */
function useHotkeyTable(): Record<string, string | undefined> {
  const stored = hotkeyStore((s) => s.hotkeys);
  const table: Record<string, string | undefined> = {};
  for (const module of registeredModules()) if (module.hotkey) table[module.hotkey.action] = module.hotkey.keys;
  return { ...table, ...stored };
}

export function HotkeysSection() {
  const t = useT();
  const pages = useModuleFlags();
  const tools = useToolFlags(["cowriter", "translate", "paraphrase", "grammar", "inspector", "citations", "authorship"]).flags;
  const table = useHotkeyTable();
  const [recording, setRecording] = useState<string | null>(null);

  useEffect(() => {
    if (recording === null) return;
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      const outcome = recordKey(event, recording, table);
      if (outcome.kind === "keep-recording") return;
      if (outcome.kind === "conflict") {
        addNotification({ type: "warning", title: t("settings.hotkeys.conflict_title"), message: t("settings.hotkeys.conflict_message") });
      } else if (outcome.kind === "store") {
        setHotkey(recording, outcome.hotkey);
      }
      setRecording(null);
    };
    window.addEventListener("keydown", onKeyDown, { capture: true });
    return () => window.removeEventListener("keydown", onKeyDown, { capture: true });
  }, [recording, table, t]);

  return (
    <div className="ks-section">
      {hotkeyGroups(pages, tools).map((group) => (
        <SettingsGroup key={group.titleKey} title={t(group.titleKey)}>
          {group.rows.map((row) => {
            const isRecording = recording === row.action;
            const keys = table[row.action];
            return (
              <button
                key={row.action}
                type="button"
                className="ks-hotkey"
                data-action={row.action}
                data-recording={isRecording ? "" : undefined}
                aria-pressed={isRecording}
                onClick={() => setRecording(isRecording ? null : row.action)}
              >
                <span className="ks-hotkey__label">{t(row.labelKey)}</span>
                <span className="ks-hotkey__keys">
                  {isRecording ? (
                    <span className="ks-hotkey__recording">{t("settings.hotkeys.recording")}</span>
                  ) : keys ? (
                    hotkeyCaps(keys).map((cap, i) => (
                      <span key={i} className="ks-hotkey__cap-wrap">
                        {i > 0 ? <span className="ks-hotkey__plus" aria-hidden="true">+</span> : null}
                        <kbd className="ks-hotkey__cap">{cap}</kbd>
                      </span>
                    ))
                  ) : (
                    <span className="ks-muted">—</span>
                  )}
                </span>
              </button>
            );
          })}
        </SettingsGroup>
      ))}
    </div>
  );
}
