// The workspace's tab strip in the top bar: every open artifact as a tab, as many as
// fit beside an overflow menu that lists the rest. The active tab and the split's tab
// are always in view.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { useQueryClient } from "@tanstack/react-query";
import { DropdownMenu } from "radix-ui";
import { Award, Columns2, FileText, Network, Pin, SquareX, X, BookOpen } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { useInterfaceLanguage, useT } from "../../core/i18n/useT.ts";
import { documentDetailKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import { ConfirmDialog, Tooltip } from "../../ui/overlays.tsx";
import { tabRoute, workspaceTabsStore, type WorkspaceTab } from "../../editor/workspace/workspaceTabsStore.ts";
import { relativeTime } from "../../editor/chrome/timeFormat.ts";
import { countWords } from "../../editor/plainTextContent.ts";
import { holdStillWhileTyping } from "./holdStillWhileTyping.ts";
import "./workspace.css";

const GAP = 4;
const KIND_ICON = { document: FileText, pdf: BookOpen, graph: Network, certificate: Award } as const;

/** How many tabs show: all when they fit, else as many as fit beside the overflow button (at least one). */
export function fitCount(widths: readonly number[], available: number, overflowWidth: number): number {
  const total = widths.reduce((sum, w) => sum + w, 0) + GAP * Math.max(0, widths.length - 1);
  if (total <= available) return widths.length;
  let used = overflowWidth;
  let n = 0;
  for (const w of widths) {
    if (used + w + GAP > available) break;
    used += w + GAP;
    n++;
  }
  return Math.max(1, n);
}

/** The visible tabs in order, with a kept tab that fell into the overflow swapped with the last visible one. */
export function visibleTabs<T extends { id: string }>(tabs: readonly T[], count: number, keep: readonly (string | null)[]): { shown: T[]; hidden: T[] } {
  const shown = tabs.slice(0, count);
  const hidden = tabs.slice(count);
  for (const id of keep) {
    const at = hidden.findIndex((t) => t.id === id);
    if (at < 0 || shown.length === 0) continue;
    // Swap with the last visible tab that is not itself kept.
    let last = shown.length - 1;
    while (last > 0 && keep.includes(shown[last]!.id)) last--;
    const out = shown[last]!;
    shown[last] = hidden[at]!;
    hidden[at] = out;
  }
  return { shown, hidden };
}

function TabLabel({ tab }: { tab: WorkspaceTab }) {
  const t = useT();
  const Icon = KIND_ICON[tab.kind];
  return (
    <>
      <Icon size={14} aria-hidden="true" className="kw-tab__icon" />
      <span className={`kw-tab__title${tab.isPreview ? " kw-tab__title--preview" : ""}`}>{tab.title.trim() || t("workspace.untitled")}</span>
    </>
  );
}

export function TabStrip() {
  const t = useT();
  const navigate = useNavigate();
  const { tabs, activeTabId, secondary } = workspaceTabsStore(
    useShallow((s) => ({ tabs: s.tabs, activeTabId: s.activeTabId, secondary: s.split.secondaryTabId })),
  );
  const stripRef = useRef<HTMLDivElement>(null);
  const measureRef = useRef<HTMLDivElement>(null);
  const [count, setCount] = useState(tabs.length);
  const [confirming, setConfirming] = useState<WorkspaceTab | null>(null);

  useLayoutEffect(() => {
    const strip = stripRef.current;
    const measure = measureRef.current;
    if (!strip || !measure) return;
    const fit = () => {
      const items = [...measure.querySelectorAll<HTMLElement>("[data-measure-tab]")].map((el) => el.offsetWidth);
      const overflow = measure.querySelector<HTMLElement>("[data-measure-overflow]")?.offsetWidth ?? 40;
      setCount(fitCount(items, strip.clientWidth, overflow));
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(strip);
    return () => observer.disconnect();
  }, [tabs]);

  const anyDirty = tabs.some((tab) => tab.isDirty);
  useEffect(() => (anyDirty ? holdStillWhileTyping() : undefined), [anyDirty]);

  if (tabs.length === 0) return <div ref={stripRef} className="kw-strip" />;

  const { shown, hidden } = visibleTabs(tabs, Math.min(count, tabs.length), [activeTabId, secondary]);

  const activate = (tab: WorkspaceTab) => {
    workspaceTabsStore.getState().setActiveTab(tab.id);
    const route = tabRoute(tab);
    if (route && window.location.pathname !== route) void navigate(route);
  };
  const close = (tab: WorkspaceTab) => {
    if (tab.isDirty) setConfirming(tab);
    else workspaceTabsStore.getState().closeTab(tab.id);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (!["ArrowLeft", "ArrowRight", "Home", "End"].includes(event.key)) return;
    const buttons = [...event.currentTarget.querySelectorAll<HTMLElement>("[role=tab]")];
    const at = buttons.indexOf(document.activeElement as HTMLElement);
    if (at < 0) return;
    event.preventDefault();
    const next = event.key === "Home" ? 0 : event.key === "End" ? buttons.length - 1 : (at + (event.key === "ArrowRight" ? 1 : -1) + buttons.length) % buttons.length;
    buttons[next]?.focus();
  };

  return (
    <div ref={stripRef} className="kw-strip">
      <div ref={measureRef} className="kw-strip__measure" aria-hidden="true">
        {tabs.map((tab) => (
          <span key={tab.id} data-measure-tab="" className="kw-tab">
            <span className="kw-tab__main">
              <TabLabel tab={tab} />
            </span>
            <span className="kw-tab__actions kw-tab__actions--measure" />
          </span>
        ))}
        <span data-measure-overflow="" className="kw-overflow">+99</span>
      </div>
      <div role="tablist" aria-label={t("workspace.tabs_label")} className="kw-strip__tabs" onKeyDown={onKeyDown}>
        {shown.map((tab) => {
          const active = tab.id === activeTabId;
          const inSplit = tab.id === secondary;
          return (
            <div key={tab.id} className="kw-tab" data-active={active ? "true" : "false"} data-dirty={tab.isDirty ? "true" : undefined}>
              <button
                type="button"
                role="tab"
                aria-selected={active}
                tabIndex={active ? 0 : -1}
                className="kw-tab__main"
                title={tab.title}
                onClick={() => activate(tab)}
                onDoubleClick={() => tab.isPreview && workspaceTabsStore.getState().promotePreview(tab.id)}
                onAuxClick={(e) => e.button === 1 && close(tab)}
              >
                <TabLabel tab={tab} />
                {tab.isDirty ? (
                  <span className="kw-tab__dirty" role="img" aria-label={t("workspace.unsaved_mark")} />
                ) : inSplit ? (
                  <Columns2 size={12} className="kw-tab__split" role="img" aria-label={t("workspace.split_mark")} />
                ) : null}
              </button>
              <span className="kw-tab__actions">
                {tab.isPreview ? (
                  <Tooltip label={t("workspace.pin_tab")}>
                    <button type="button" className="kw-tab__action" aria-label={t("workspace.pin_tab")} onClick={() => workspaceTabsStore.getState().promotePreview(tab.id)}>
                      <Pin size={12} aria-hidden="true" />
                    </button>
                  </Tooltip>
                ) : null}
                {tab.kind === "pdf" ? (
                  inSplit ? (
                    <Tooltip label={t("workspace.dismiss_split")}>
                      <button type="button" className="kw-tab__action" aria-label={t("workspace.dismiss_split")} onClick={() => workspaceTabsStore.getState().dismissSplit()}>
                        <SquareX size={12} aria-hidden="true" />
                      </button>
                    </Tooltip>
                  ) : (
                    <Tooltip label={t("workspace.open_alongside")}>
                      <button
                        type="button"
                        className="kw-tab__action"
                        aria-label={t("workspace.open_alongside")}
                        onClick={() => workspaceTabsStore.getState().openAlongside({ kind: tab.kind, artifactId: tab.artifactId, title: tab.title })}
                      >
                        <Columns2 size={12} aria-hidden="true" />
                      </button>
                    </Tooltip>
                  )
                ) : null}
                <Tooltip label={t("workspace.close_tab")}>
                  <button type="button" className="kw-tab__action" aria-label={t("workspace.close_tab")} onClick={() => close(tab)}>
                    <X size={12} aria-hidden="true" />
                  </button>
                </Tooltip>
              </span>
            </div>
          );
        })}
      </div>
      {hidden.length > 0 ? <OverflowMenu hidden={hidden} onActivate={activate} onClose={close} /> : null}
      <ConfirmDialog
        open={confirming !== null}
        onOpenChange={(open) => !open && setConfirming(null)}
        title={t("workspace.unsaved_changes_title")}
        description={t("workspace.unsaved_changes_desc")}
        tone="destructive"
        cancelLabel={t("common.cancel")}
        confirmLabel={t("workspace.close_without_saving")}
        onConfirm={() => {
          if (confirming) workspaceTabsStore.getState().closeTab(confirming.id);
          setConfirming(null);
        }}
      />
    </div>
  );
}

function excerptOf(html: string): string {
  const text = html.replace(/<[^>]*>/g, " ").replace(/&nbsp;/g, " ").replace(/&amp;/g, "&").replace(/&lt;/g, "<").replace(/&gt;/g, ">");
  return text.replace(/\s+/g, " ").trim();
}

function OverflowMenu({ hidden, onActivate, onClose }: { hidden: WorkspaceTab[]; onActivate: (tab: WorkspaceTab) => void; onClose: (tab: WorkspaceTab) => void }) {
  const t = useT();
  const language = useInterfaceLanguage();
  const queryClient = useQueryClient();
  const [open, setOpen] = useState(false);
  useLayoutEffect(() => {
    if (!open) return;
    const shut = () => setOpen(false);
    window.addEventListener("resize", shut);
    window.addEventListener("scroll", shut, true);
    return () => {
      window.removeEventListener("resize", shut);
      window.removeEventListener("scroll", shut, true);
    };
  }, [open]);

  const rowOf = (tab: WorkspaceTab) => {
    const when = relativeTime(tab.lastActiveAt || null, language);
    if (tab.kind === "document") {
      const doc = queryClient.getQueryData<DocumentRecord>(documentDetailKey(tab.artifactId));
      const excerpt = doc ? excerptOf(doc.content) : "";
      return {
        summary: excerpt ? excerpt.slice(0, 140) : t("workspace.tab_menu.empty_document"),
        meta: t("workspace.tab_menu.doc_meta", { count: doc ? countWords(excerptOf(doc.content)) : 0, when }),
      };
    }
    const kindName = { pdf: "PDF", graph: t("workspace.kind_graph"), certificate: t("workspace.kind_certificate") }[tab.kind];
    return { summary: kindName, meta: t("workspace.tab_menu.opened", { when }) };
  };

  return (
    <DropdownMenu.Root open={open} onOpenChange={setOpen} modal={false}>
      <DropdownMenu.Trigger className="kw-overflow" aria-label={t("workspace.tab_menu.label")}>
        +{Math.min(99, hidden.length)}
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content className="k-menu kw-overflow-menu" aria-label={t("workspace.tab_menu.label")} align="end" sideOffset={6} collisionPadding={8}>
          {hidden.map((tab) => {
            const { summary, meta } = rowOf(tab);
            return (
              <DropdownMenu.Item key={tab.id} className="k-menu__item kw-overflow-row" onSelect={() => onActivate(tab)}>
                <span className="kw-overflow-row__text">
                  <span className="kw-overflow-row__title">
                    <TabLabel tab={tab} />
                  </span>
                  {summary && summary !== tab.title ? <span className="kw-overflow-row__summary">{summary}</span> : null}
                  <span className="kw-overflow-row__meta">{meta}</span>
                </span>
                <button
                  type="button"
                  className="kw-tab__action"
                  aria-label={tab.isPreview ? t("workspace.tab_menu.keep_open") : t("workspace.close_tab")}
                  title={tab.isPreview ? t("workspace.tab_menu.keep_open") : t("workspace.close_tab")}
                  onPointerDown={(e) => e.stopPropagation()}
                  onClick={(e) => {
                    e.preventDefault();
                    e.stopPropagation();
                    if (tab.isPreview) workspaceTabsStore.getState().promotePreview(tab.id);
                    else onClose(tab);
                  }}
                >
                  {tab.isPreview ? <Pin size={12} aria-hidden="true" /> : <X size={12} aria-hidden="true" />}
                </button>
              </DropdownMenu.Item>
            );
          })}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
