// The notes panel (right-panel module "notes"). On a document it carries the
// comments as a second tab: while notes are on, the rail has no comments button of
// its own, so this tab is the writer's way to the document's threads. The tab shown
// follows the active module, so anything that opens "comments" lands on it.
import { lazy, Suspense } from "react";
import { NotebookPen } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { useToolState } from "../../core/flags/hooks.ts";
import { UnderConstruction } from "../../core/flags/UnderConstruction.tsx";
import { activeModuleStore } from "../../core/ui/activeModuleStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { NotBuiltYet } from "../../ui/EmptyState.tsx";
import { Loader } from "../../ui/Loader.tsx";
import "./notes.css";

const CommentsPanel = lazy(() => import("../comments/CommentsPanel.tsx").then((m) => ({ default: m.CommentsPanel })));

export function NotesPanel() {
  const t = useT();
  const onDocument = uiStore((s) => s.activeSurface?.kind === "document");
  const comments = useToolState("comments");
  const commentsTab = activeModuleStore((s) => s.activeId === "comments");
  // The research notes themselves are not in this build.
  const notes = <NotBuiltYet icon={<NotebookPen size={28} />} title={t("module.notes")} />;
  if (!onDocument || comments === "off") return notes;
  const tab = (id: "notes" | "comments", label: string) => (
    <button
      type="button"
      role="tab"
      id={`knp-tab-${id}`}
      aria-controls="knp-tabpanel"
      aria-selected={(id === "comments") === commentsTab}
      onClick={() => uiStore.getState().setRightPanel(id)}
    >
      {label}
    </button>
  );
  return (
    <div className="knp">
      <div className="knp__tabs" role="tablist">
        {tab("notes", t("module.notes"))}
        {tab("comments", t("editor.comments.rail_label"))}
      </div>
      <div className="knp__body" role="tabpanel" id="knp-tabpanel" aria-labelledby={commentsTab ? "knp-tab-comments" : "knp-tab-notes"}>
        {!commentsTab ? (
          notes
        ) : comments === "on" ? (
          <Suspense fallback={<Loader size="sm" />}>
            <CommentsPanel />
          </Suspense>
        ) : (
          <UnderConstruction />
        )}
      </div>
    </div>
  );
}
