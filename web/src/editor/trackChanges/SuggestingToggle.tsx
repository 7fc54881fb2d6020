// The status bar's switch of suggesting mode, with the number of suggestions in the document.
import { PenLine } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { useModuleFlags } from "../../core/flags/hooks.ts";
import { Tooltip } from "../../ui/overlays.tsx";
import { editorStore, useEditorStore } from "../editorStore.ts";

export function SuggestingToggle() {
  const t = useT();
  const on = useEditorStore((s) => s.suggestingMode);
  const count = useEditorStore((s) => s.pendingSuggestionsCount);
  if (useModuleFlags().suggestions === "off") return null;
  const label = t("editor.suggesting.toggle");
  return (
    <Tooltip label={count > 0 ? `${label} · ${t("editor.suggesting.count", { count })}` : label}>
      <button
        type="button"
        className="kc-status__button"
        aria-pressed={on}
        aria-label={label}
        data-suggesting={on ? "on" : "off"}
        onClick={() => editorStore.getState().setSuggestingMode(!on)}
      >
        <PenLine size={14} aria-hidden="true" />
        {count > 0 ? <span className="kc-status__badge">{count}</span> : null}
      </button>
    </Tooltip>
  );
}
