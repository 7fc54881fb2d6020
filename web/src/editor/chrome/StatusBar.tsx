// The status bar under the editing surface: counts on the left (words, characters,
// pages, reading time, grade, sources and whatever other areas add), the view's
// switches on the right. Counts come from the editor store, which follows typing
// after pauses, so the bar never works per key.
import { useMemo } from "react";
import { FileStack, Layers, Tags } from "lucide-react";
import { useStore } from "zustand";
import { useT } from "../../core/i18n/useT.ts";
import { useToolFlags, useModuleFlags } from "../../core/flags/hooks.ts";
import type { HighlightLayer } from "../../core/features/defineModule.ts";
import { highlightLayerStore, setHighlightLayer } from "../../core/ui/highlightLayerStore.ts";
import { Popover, PopoverContent, PopoverTrigger, Tooltip } from "../../ui/overlays.tsx";
import { useEditorStore } from "../editorStore.ts";
import { chromeSlots, citationRecordsStore } from "./chromeSlots.ts";
import { citedIdsOf, pagesFor, sourcesSummary } from "./chromeRules.ts";
import { notBuilt } from "./missing.ts";
import { readPageLayout } from "../paged/pageLayout.ts";
import type { Editor } from "@tiptap/core";

interface OfferedLayer {
  id: HighlightLayer;
  key: string;
}

const LAYER_FLAGS = ["translate", "plagiarism", "aidetect"];

export function offeredLayers(flags: Partial<Record<string, string>>): OfferedLayer[] {
  const layers: OfferedLayer[] = [];
  if (flags.translate === "on") layers.push({ id: "translate", key: "module.translate" });
  layers.push({ id: "grammar", key: "module.grammar" }, { id: "style", key: "editor.layers.style" });
  if (flags.plagiarism === "on" || flags.aidetect === "on") layers.push({ id: "scan", key: "editor.layers.scan" });
  layers.push({ id: "citation", key: "editor.layers.citation" });
  return layers;
}

function Count({ label, value, hint, narrowKeep }: { label: string; value: string | number; hint?: string; narrowKeep?: boolean }) {
  return (
    <span className="kc-status__item" data-narrow-keep={narrowKeep ? "" : undefined} title={hint}>
      <span className="kc-status__label">{label}</span> <span className="kc-status__value">{value}</span>
    </span>
  );
}

/** A switch of the bar whose feature is not built: in view, inert, and saying so. */
function NotBuiltSwitch({ label, icon: Icon }: { label: string; icon: typeof Tags }) {
  const t = useT();
  return (
    <Tooltip label={notBuilt(t, label)}>
      <button type="button" className="kc-status__button" aria-disabled="true" data-unavailable="" aria-label={label}>
        <Icon size={14} aria-hidden="true" />
      </button>
    </Tooltip>
  );
}

/** Paged or continuous view; the paged view itself applies only on windows wide enough for a page. */
function ViewModeSwitch() {
  const t = useT();
  const mode = useEditorStore((s) => s.viewMode);
  const paged = mode === "paged";
  const label = paged ? t("editor.viewmode.continuous") : t("editor.viewmode.paged");
  return (
    <Tooltip label={label}>
      <button
        type="button"
        className="kc-status__button"
        aria-label={t("editor.viewmode.paged")}
        aria-pressed={paged}
        data-active={paged ? "true" : undefined}
        onClick={() => useEditorStore.getState().setViewMode(paged ? "continuous" : "paged")}
      >
        <FileStack size={14} aria-hidden="true" />
      </button>
    </Tooltip>
  );
}

function LayersPopover() {
  const t = useT();
  const { flags } = useToolFlags(LAYER_FLAGS);
  const layers = offeredLayers(flags);
  const on = useStore(highlightLayerStore, (s) => s.highlightLayers);
  const off = layers.filter((l) => on[l.id] === false).length;
  return (
    <Popover>
      <Tooltip label={t("editor.layers.button_label")}>
        <PopoverTrigger className="kc-status__button" aria-label={t("editor.layers.button_label")}>
          <Layers size={14} aria-hidden="true" />
          {off > 0 ? <span className="kc-status__badge">{off}</span> : null}
        </PopoverTrigger>
      </Tooltip>
      <PopoverContent side="top" align="end" label={t("editor.layers.button_label")}>
        <div className="kc-layers">
          <p className="kc-layers__title">{t("editor.layers.button_label")}</p>
          {layers.map((layer) => (
            <label key={layer.id} className="kc-layers__row">
              <span>{t(layer.key)}</span>
              <input type="checkbox" role="switch" checked={on[layer.id] !== false} onChange={(e) => setHighlightLayer(layer.id, e.target.checked)} />
            </label>
          ))}
        </div>
      </PopoverContent>
    </Popover>
  );
}

function useSources(editor: Editor | null) {
  const documentId = useEditorStore((s) => s.documentId);
  const records = useStore(citationRecordsStore, (s) => (s.documentId === documentId ? s.recordIds : null));
  // The content follows typing after a pause; the cited ids are read again only then, and only with records.
  const content = useEditorStore((s) => (records && records.length > 0 ? s.content : ""));
  return useMemo(() => {
    if (!records || records.length === 0 || !editor || editor.isDestroyed) return null;
    void content;
    return sourcesSummary(records, citedIdsOf(editor.state.doc));
  }, [records, content, editor]);
}

export function StatusBar({ editor }: { editor: Editor | null }) {
  const t = useT();
  const words = useEditorStore((s) => s.wordCount);
  const chars = useEditorStore((s) => s.charCount);
  const minutes = useEditorStore((s) => s.readingTimeMin);
  const pageCount = useEditorStore((s) => (s.viewMode === "paged" ? s.pageCount : null));
  // The stored choice may be paged while the window is too narrow for pages.
  const pagedCount = pageCount !== null && editor && !editor.isDestroyed && readPageLayout(editor.state).mode === "paged" ? pageCount : null;
  const grade = useEditorStore((s) => s.readabilityGrade);
  const pageFlags = useModuleFlags();
  const items = useStore(chromeSlots, (s) => s.statusItems);
  const sources = useSources(editor);
  const format = (n: number) => n.toLocaleString();

  return (
    <footer className="kc-status" aria-label={t("editor.chrome.status_bar_label")}>
      <div className="kc-status__counts">
        <Count label={t("status.words")} value={format(words)} narrowKeep />
        <Count label={t("status.chars")} value={format(chars)} />
        <Count label={t("status.pages")} value={pagesFor(words, pagedCount)} />
        {minutes > 0 ? (
          <span className="kc-status__item">
            ~{minutes} {t("status.read_time")}
          </span>
        ) : null}
        {grade > 0 ? <Count label={t("status.grade")} value={grade.toFixed(1)} hint={t("status.grade_hint")} /> : null}
        {sources ? (
          <Count
            label={t("status.sources")}
            value={sources.text}
            hint={sources.uncited > 0 ? t("status.sources_uncited_hint", { count: sources.uncited }) : t("status.sources_hint")}
          />
        ) : null}
        {items.map(({ id, Component }) => (
          <span key={id} className="kc-status__item" data-status-item={id}>
            <Component />
          </span>
        ))}
      </div>
      <div className="kc-status__switches">
        <LayersPopover />
        {pageFlags.page_view === "on" ? <ViewModeSwitch /> : null}
        <NotBuiltSwitch label={t("editor.chrome.projects_tags")} icon={Tags} />
      </div>
    </footer>
  );
}
