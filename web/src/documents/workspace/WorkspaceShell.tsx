// The workspace's main area: the mounted tabs stay alive while hidden, so an editor or
// viewer keeps its state across switches; a document and a PDF can be shown side by
// side. Each tab renders into its own element that moves between the single area and
// the split's panes, so showing or dismissing the split keeps the tab's state too.
import { useEffect, useLayoutEffect, useMemo, useRef } from "react";
import { createPortal } from "react-dom";
import { Group, Panel, Separator, type Layout, type LayoutChangedMeta } from "react-resizable-panels";
import { useShallow } from "zustand/react/shallow";
import { useT } from "../../core/i18n/useT.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { EmptyState } from "../../ui/EmptyState.tsx";
import {
  documentPaneTab,
  mountedTabIds,
  tabScrollKey,
  workspaceTabsStore,
  type WorkspaceTab,
} from "../../editor/workspace/workspaceTabsStore.ts";
import { WorkspacePaneContext, useWorkspacePane } from "../../editor/workspace/paneContext.ts";
import { DocumentLoader } from "../DocumentPage.tsx";
import "./workspace.css";

const RESTORE_DELAY_MS = 100;
/** Content loads after the tab shows: the restore waits this long at most for the page to grow tall enough. */
const RESTORE_PATIENCE_MS = 3000;
/**
 * The document pane keeps at least 30 %; the source pane may go down to 20 %, so a
 * writer can give the draft four fifths of the width and still glance at the source.
 */
const MIN_DOC_PANE = "30%";
const MIN_SOURCE_PANE = "20%";

function scrollContainerOf(host: HTMLElement): HTMLElement {
  return host.querySelector<HTMLElement>('[data-scroll-container="true"]') ?? host;
}

function readScroll(tabId: string): number {
  try {
    const raw = JSON.parse(sessionStorage.getItem(tabScrollKey(tabId)) ?? "null") as { scrollTop?: unknown } | null;
    return typeof raw?.scrollTop === "number" && raw.scrollTop > 0 ? raw.scrollTop : 0;
  } catch {
    return 0;
  }
}

function writeScroll(tabId: string, scrollTop: number): void {
  try {
    sessionStorage.setItem(tabScrollKey(tabId), JSON.stringify({ scrollTop }));
  } catch {
    // Storage refused: the position is not remembered.
  }
}

function PdfPane({ tab }: { tab: WorkspaceTab }) {
  const t = useT();
  const { shown } = useWorkspacePane();
  useEffect(() => {
    if (!shown) return;
    const surface = { kind: "pdf" as const, sourceId: tab.artifactId };
    uiStore.getState().setActiveSurface(surface);
    return () => uiStore.getState().releaseActiveSurface(surface);
  }, [shown, tab.artifactId]);
  return (
    <div className="kw-pdf-pane" data-scroll-container="true" data-pdf-pane={tab.artifactId}>
      <EmptyState size="sm" title={t("layout.not_built_yet_title", { module: t("workspace.pdf_viewer") })} description={t("layout.not_built_yet_body")} />
    </div>
  );
}

function OtherPane({ tab }: { tab: WorkspaceTab }) {
  const t = useT();
  const name = tab.kind === "graph" ? t("workspace.kind_graph") : t("workspace.kind_certificate");
  return (
    <div className="kw-pdf-pane" data-scroll-container="true">
      <EmptyState size="sm" title={t("layout.not_built_yet_title", { module: name })} description={t("layout.not_built_yet_body")} />
    </div>
  );
}

function TabContent({ tab }: { tab: WorkspaceTab }) {
  if (tab.kind === "document") return <DocumentLoader documentId={tab.artifactId} />;
  if (tab.kind === "pdf") return <PdfPane tab={tab} />;
  return <OtherPane tab={tab} />;
}

/** Puts the given tabs' elements into this pane, showing only `shownId`. */
function PaneSlot({ hosts, ids, shownId }: { hosts: Map<string, HTMLElement>; ids: readonly string[]; shownId: string | null }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const pane = ref.current;
    if (!pane) return;
    for (const id of ids) {
      const host = hosts.get(id);
      if (!host) continue;
      if (host.parentElement !== pane) pane.appendChild(host);
      host.hidden = id !== shownId;
    }
  });
  return <div ref={ref} className="kw-area" />;
}

/** Remembers each tab's scroll position: tracked while it is active, restored when it is active again. */
function useScrollMemory(hosts: Map<string, HTMLElement>, activeIds: readonly string[]) {
  const key = activeIds.join("|");
  useEffect(() => {
    const stops: Array<() => void> = [];
    for (const id of activeIds) {
      const host = hosts.get(id);
      if (!host) continue;
      let saveTimer: ReturnType<typeof setTimeout> | null = null;
      const onScroll = (event: Event) => {
        if (event.target !== scrollContainerOf(host)) return;
        if (saveTimer) clearTimeout(saveTimer);
        saveTimer = setTimeout(() => writeScroll(id, scrollContainerOf(host).scrollTop), 150);
      };
      host.addEventListener("scroll", onScroll, true);
      const saved = readScroll(id);
      const startedAt = Date.now();
      let restoreTimer: ReturnType<typeof setTimeout> | null = null;
      const restore = () => {
        const container = scrollContainerOf(host);
        if (container.scrollHeight - container.clientHeight >= saved || Date.now() - startedAt > RESTORE_PATIENCE_MS) {
          container.scrollTop = saved;
          return;
        }
        restoreTimer = setTimeout(restore, RESTORE_DELAY_MS);
      };
      if (saved > 0) restoreTimer = setTimeout(restore, RESTORE_DELAY_MS);
      stops.push(() => {
        host.removeEventListener("scroll", onScroll, true);
        if (saveTimer) clearTimeout(saveTimer);
        if (restoreTimer) clearTimeout(restoreTimer);
        // The tab stops being active: its position is written now (a closed tab's record is already gone).
        if (workspaceTabsStore.getState().tabs.some((t) => t.id === id)) writeScroll(id, scrollContainerOf(host).scrollTop);
      });
    }
    return () => stops.forEach((stop) => stop());
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key names the active tabs
  }, [hosts, key]);
}

export function WorkspaceShell() {
  const t = useT();
  const { tabs, activeTabId, split } = workspaceTabsStore(useShallow((s) => ({ tabs: s.tabs, activeTabId: s.activeTabId, split: s.split })));
  const hosts = useMemo(() => new Map<string, HTMLElement>(), []);
  const mounted = mountedTabIds({ tabs, activeTabId, split });
  const mountedTabs = tabs.filter((tab) => mounted.has(tab.id));
  for (const tab of mountedTabs) {
    if (!hosts.has(tab.id)) {
      const host = document.createElement("div");
      host.className = "kw-pane";
      host.dataset.tabId = tab.id;
      hosts.set(tab.id, host);
    }
  }
  useEffect(() => {
    for (const [id, host] of hosts) {
      if (!mounted.has(id)) {
        host.remove();
        hosts.delete(id);
      }
    }
  });

  const docTab = documentPaneTab({ tabs, activeTabId });
  const secondary = tabs.find((tab) => tab.id === split.secondaryTabId) ?? null;
  const splitShown = secondary !== null && docTab !== null;
  const shownIds = splitShown ? [docTab.id, secondary.id] : activeTabId ? [activeTabId] : [];
  useScrollMemory(hosts, shownIds);

  const onLayoutChanged = (layout: Layout, meta: LayoutChangedMeta) => {
    if (!meta.isUserInteraction) return;
    const doc = layout["ws-doc"];
    const pdf = layout["ws-pdf"];
    if (typeof doc === "number" && typeof pdf === "number" && doc + pdf > 0) workspaceTabsStore.getState().setSplitRatio(doc / (doc + pdf));
  };

  return (
    <div className="kw-shell" data-workspace="">
      {mountedTabs.map((tab) =>
        createPortal(
          <WorkspacePaneContext.Provider value={{ tabId: tab.id, shown: shownIds.includes(tab.id) }}>
            <TabContent tab={tab} />
          </WorkspacePaneContext.Provider>,
          hosts.get(tab.id)!,
          tab.id,
        ),
      )}
      {splitShown ? (
        <Group orientation="horizontal" className="kw-split" onLayoutChanged={onLayoutChanged}>
          <Panel id="ws-doc" defaultSize={`${Math.round(split.ratio * 1000) / 10}%`} minSize={MIN_DOC_PANE} className="kw-split__pane">
            <PaneSlot hosts={hosts} ids={mountedTabs.filter((tab) => tab.kind === "document").map((tab) => tab.id)} shownId={docTab.id} />
          </Panel>
          <Separator className="kw-split__sep" aria-label={t("workspace.resize_split")} />
          <Panel id="ws-pdf" defaultSize={`${Math.round((1 - split.ratio) * 1000) / 10}%`} minSize={MIN_SOURCE_PANE} className="kw-split__pane">
            <PaneSlot hosts={hosts} ids={mountedTabs.filter((tab) => tab.kind === "pdf").map((tab) => tab.id)} shownId={secondary.id} />
          </Panel>
        </Group>
      ) : (
        <PaneSlot hosts={hosts} ids={mountedTabs.map((tab) => tab.id)} shownId={activeTabId} />
      )}
    </div>
  );
}

export default WorkspaceShell;
