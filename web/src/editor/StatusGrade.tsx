// The reading grade of the open document, for the editor's status line. The language
// tools work it out after typing pauses; nothing shows until the text has ten words.
import { useT } from "../core/i18n/useT.ts";
import { useEditorStore } from "./editorStore.ts";

export function StatusGrade() {
  const t = useT();
  const grade = useEditorStore((s) => s.readabilityGrade);
  if (!(grade > 0)) return null;
  return (
    <span className="kestro-status-grade" data-status-grade={grade} title={t("inspector.readability.tooltip")}>
      {t("inspector.readability.grade_n", { n: grade })}
    </span>
  );
}
