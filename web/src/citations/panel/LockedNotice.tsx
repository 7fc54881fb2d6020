// References the reader's plan does not show: a notice with the way to upgrade, and as
// many blurred stand-in entries as are hidden (not selectable, hidden from assistive
// technology), so the writer sees how much is behind it.
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { openUpgradeModal } from "../../billing/index.ts";
import { PLACEHOLDER_LINES } from "../../editor/citations/index.ts";

export function LockedNotice({ count, sticky = false }: { count: number; sticky?: boolean }) {
  const t = useT();
  return (
    <div className={sticky ? "kcl kcl--sticky" : "kcl"} data-references-locked={count}>
      <strong>{t("draft.sources.locked_title")}</strong>
      <p>{t("upgrade.modal.body.references")}</p>
      <Button size="sm" onClick={() => openUpgradeModal("references")}>
        {t("draft.sources.locked_cta")}
      </Button>
      <ol className="kcl__placeholder" aria-hidden="true">
        {Array.from({ length: Math.max(0, count) }, (_, i) => (
          <li key={i}>
            {PLACEHOLDER_LINES.map((line) => (
              <div key={line}>{line}</div>
            ))}
          </li>
        ))}
      </ol>
    </div>
  );
}
