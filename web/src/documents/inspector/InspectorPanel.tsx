// The inspector panel of the right rail. For a document it has three tabs: the
// readability view (filled by the language tools when they register it), the
// document's info and its version history.
import { useState } from "react";
import { useStore } from "zustand";
import { Tabs } from "radix-ui";
import { useT } from "../../core/i18n/useT.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import { EmptyState } from "../../ui/EmptyState.tsx";
import { HistoryPanel } from "../history/HistoryPanel.tsx";
import { chromeSlots } from "../../editor/chrome/chromeSlots.ts";
import { InfoView } from "./InfoView.tsx";
import "./inspector.css";

type InspectorTab = "readability" | "info" | "history";

const TAB_KEYS: Record<InspectorTab, string> = {
  readability: "inspector.tab_readability",
  info: "inspector.tab_info",
  history: "inspector.tab_history",
};

function NotBuilt({ name }: { name: string }) {
  const t = useT();
  return <EmptyState size="sm" title={t("layout.not_built_yet_title", { module: name })} description={t("layout.not_built_yet_body")} />;
}

export function InspectorPanel() {
  const t = useT();
  const documentId = useEditorStore((s) => s.documentId);
  const [tab, setTab] = useState<InspectorTab>("readability");
  const Readability = useStore(chromeSlots, (s) => s.inspectorViews.readability?.Component ?? null);
  if (!documentId) return <EmptyState size="sm" title={t("inspector.no_artifact")} />;
  return (
    <Tabs.Root className="ki-tabs" value={tab} onValueChange={(value) => setTab(value as InspectorTab)}>
      <Tabs.List className="ki-tabs__list" aria-label={t("inspector.tabs_label")}>
        {(Object.keys(TAB_KEYS) as InspectorTab[]).map((id) => (
          <Tabs.Trigger key={id} value={id} className="ki-tabs__tab">
            {t(TAB_KEYS[id])}
          </Tabs.Trigger>
        ))}
      </Tabs.List>
      <Tabs.Content value="readability" className="ki-tabs__panel">
        {Readability ? <Readability documentId={documentId} /> : <NotBuilt name={t("inspector.tab_readability")} />}
      </Tabs.Content>
      <Tabs.Content value="info" className="ki-tabs__panel">
        <InfoView key={documentId} documentId={documentId} />
      </Tabs.Content>
      <Tabs.Content value="history" className="ki-tabs__panel">
        <HistoryPanel key={documentId} documentId={documentId} />
      </Tabs.Content>
    </Tabs.Root>
  );
}

export default InspectorPanel;
