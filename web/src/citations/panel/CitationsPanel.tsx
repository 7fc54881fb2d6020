// The citations panel: the document's sources and how often each is cited, the
// formatted reference list with its bibliography block and exports, and the document's
// citation style and reference-list language.
import { useRef, useState } from "react";
import { useStore } from "zustand";
import { useQueryClient } from "@tanstack/react-query";
import { Check, ChevronDown, Copy, Download } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { PanelHero } from "../../ui/hero.tsx";
import { Menu, MenuContent, MenuItem, MenuSeparator, MenuTrigger } from "../../ui/overlays.tsx";
import { Skeleton } from "../../ui/basics.tsx";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import {
  citationPickerStore,
  hasReferenceHeading,
  openCitationPicker,
  openCitationPickerForEdit,
  setCitationsActiveTab,
} from "../../editor/citations/index.ts";
import {
  deleteCitation,
  exportReferences,
  importReferences,
  invalidateCitations,
  isLockedList,
  isMaskedReference,
  reformatCitations,
  fetchOccurrence,
  saveSettings,
  listCitations,
  type Citation,
} from "../citationsApi.ts";
import { FORMAT_LABELS, FORMAT_MENU, REFERENCE_LOCALES } from "../formats.ts";
import { toastFailure, useCitationList, useCitationSettings, useReferenceList } from "../queries.ts";
import { LockedNotice } from "./LockedNotice.tsx";
import { numberedByStyle, plainReference, ReferenceText } from "./ReferenceText.tsx";
import { applyIfSame, pageLocators, updateMap } from "./restyle.ts";
import { StylePicker } from "./StylePicker.tsx";
import { saveDownload } from "./download.ts";

export const CITATION_GUIDE_TARGET = 5;

/** Uses of each citation: how many of the document's nodes name it. */
function useCounts(): { counts: Map<string, number>; total: number; hasBlock: boolean; hasHeading: boolean } {
  const editor = useEditorStore((s) => s.editorInstance);
  useEditorStore((s) => s.content);
  const counts = new Map<string, number>();
  let total = 0;
  let hasBlock = false;
  let hasHeading = false;
  if (editor && !editor.isDestroyed) {
    editor.state.doc.descendants((node) => {
      if (node.type.name === "citation") {
        const id = String(node.attrs.citationId ?? "");
        counts.set(id, (counts.get(id) ?? 0) + 1);
        total += 1;
      }
      if (node.type.name === "bibliography") hasBlock = true;
      return true;
    });
    hasHeading = hasReferenceHeading(editor.state.doc);
  }
  return { counts, total, hasBlock, hasHeading };
}

function heroHeading(t: ReturnType<typeof useT>, n: number, words: number, hasDocument: boolean): string {
  if (!hasDocument || (words === 0 && n === 0)) return t("citation.hero_empty");
  if (n === 0) return t("citation.hero_none");
  if (n < CITATION_GUIDE_TARGET) return t("citation.hero_short", { n: CITATION_GUIDE_TARGET - n, target: CITATION_GUIDE_TARGET });
  return t("citation.hero_met");
}

export default function CitationsPanel() {
  const t = useT();
  const documentId = useEditorStore((s) => s.documentId);
  const editor = useEditorStore((s) => s.editorInstance);
  const words = useEditorStore((s) => s.wordCount);
  const tab = useStore(citationPickerStore, (s) => s.citationsActiveTab);
  const settings = useCitationSettings(documentId);
  const list = useCitationList(documentId);
  const { counts, total, hasBlock, hasHeading } = useCounts();
  const queryClient = useQueryClient();
  const [restyling, setRestyling] = useState(false);
  const [stylePickerOpen, setStylePickerOpen] = useState(false);
  const format = settings.data?.citationFormat ?? "APA7";
  const styleId = settings.data?.citationStyleId ?? null;

  const invalidateAll = (id: string) => {
    invalidateCitations(id);
    void queryClient.invalidateQueries({ queryKey: queryKeys.citations.settings(id) });
  };

  const changeFormat = (newFormat: string) => {
    if (!documentId || !editor) return;
    const started = { documentId, editor };
    const locators = pageLocators(editor.state.doc);
    setRestyling(true);
    reformatCitations({ documentId, newFormat, ...(locators.length > 0 ? { locators } : {}) })
      .then((answer) => {
        const now = editorStore.getState();
        applyIfSame(started, { documentId: now.documentId, editor: now.editorInstance }, updateMap(answer.citations, answer.occurrences));
        invalidateAll(documentId);
      })
      .catch((error: unknown) => toastFailure("citation.reformat_error_title", error))
      .finally(() => setRestyling(false));
  };

  /**
   * After a style or language change the in-text forms are read again and written into
   * the text; so are the forms at a page, or "(Hyland, 2019, p. 14)" would stay in the
   * old style beside its restyled neighbours.
   */
  const afterSettings = (id: string) => {
    const started = { documentId: id, editor: editorStore.getState().editorInstance };
    const locators = started.editor ? pageLocators(started.editor.state.doc) : [];
    const atPages = Promise.all(locators.map((l) => fetchOccurrence({ documentId: id, ...l }).catch(() => null)));
    void Promise.all([listCitations(id), atPages]).then(([citations, occurrences]) => {
      const now = editorStore.getState();
      applyIfSame(started, { documentId: now.documentId, editor: now.editorInstance }, updateMap(citations, occurrences.filter((o) => o !== null)));
      invalidateAll(id);
    });
  };

  const chooseStyle = (next: string | null) => {
    if (!documentId) return;
    const id = documentId;
    saveSettings({ documentId: id, citationFormat: format, citationStyleId: next })
      .then(() => afterSettings(id))
      .catch((error: unknown) => toastFailure("citation.reformat_error_title", error));
  };

  const chooseLocale = (locale: string) => {
    if (!documentId) return;
    const id = documentId;
    saveSettings({ documentId: id, citationFormat: format, citationLocale: locale === "en-US" ? null : locale })
      .then(() => afterSettings(id))
      .catch((error: unknown) => toastFailure("citation.reformat_error_title", error));
  };

  const visible = (list.data ?? []).filter((c) => !c.redacted);
  const pill = styleId ? styleId.slice(0, 15) : (FORMAT_LABELS[format] ?? format);

  return (
    <div className="kcpanel" data-citations-panel="">
      <PanelHero
        tool="citations"
        heading={heroHeading(t, total, words, documentId !== null)}
        description={t("citation.hero_description")}
        gauge={{ value: Math.min(total, CITATION_GUIDE_TARGET), max: CITATION_GUIDE_TARGET, label: `${t("citation.hero_score_label")}: ${total} / ${CITATION_GUIDE_TARGET}` }}
        actions={
          <Menu>
            <MenuTrigger asChild>
              <Button variant="outline" size="sm" disabled={restyling || !documentId} data-style-pill="" trailingIcon={<ChevronDown size={14} aria-hidden="true" />}>
                {pill}
              </Button>
            </MenuTrigger>
            <MenuContent align="end">
              {FORMAT_MENU.map((f) => (
                <MenuItem key={f} onSelect={() => changeFormat(f)} icon={f === format && !styleId ? <Check size={14} /> : <span />}>
                  {FORMAT_LABELS[f]}
                </MenuItem>
              ))}
              <MenuSeparator />
              <MenuItem onSelect={() => setStylePickerOpen(true)}>{t("citation.style_picker_open")}</MenuItem>
            </MenuContent>
          </Menu>
        }
      />
      <label className="kcpanel__locale">
        <span>{t("citation.locale_label")}</span>
        <select className="k-input" value={settings.data?.citationLocale ?? "en-US"} onChange={(e) => chooseLocale(e.target.value)} disabled={!documentId}>
          {REFERENCE_LOCALES.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <div className="kcpanel__tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "cite"} data-state={tab === "cite" ? "on" : "off"} onClick={() => setCitationsActiveTab("cite")}>
          {t("plagiarism.tab_cite")} <span className="kcpanel__count">{list.isLoading ? "…" : visible.length}</span>
        </button>
        <button type="button" role="tab" aria-selected={tab === "refs"} data-state={tab === "refs" ? "on" : "off"} onClick={() => setCitationsActiveTab("refs")}>
          {t("plagiarism.tab_refs")}
        </button>
      </div>
      {tab === "cite" ? (
        <SourcesTab citations={list.data ?? []} counts={counts} loading={list.isLoading} />
      ) : (
        <BibliographyTab documentId={documentId} format={format} hasBlock={hasBlock} hasHeading={hasHeading} />
      )}
      <StylePicker open={stylePickerOpen} onOpenChange={setStylePickerOpen} current={styleId} locale={settings.data?.citationLocale ?? null} onChoose={chooseStyle} />
    </div>
  );
}

function SourcesTab({ citations, counts, loading }: { citations: readonly Citation[]; counts: Map<string, number>; loading: boolean }) {
  const t = useT();
  const documentId = useEditorStore((s) => s.documentId);
  const editor = useEditorStore((s) => s.editorInstance);
  const fileInput = useRef<HTMLInputElement>(null);
  const [removing, setRemoving] = useState(false);
  const redacted = citations.filter((c) => c.redacted);
  const shown = citations.filter((c) => !c.redacted);
  const uses = (c: Citation) => counts.get(c.id) ?? 0;
  const related = shown.filter((c) => c.importedFrom === "topic_search" && uses(c) === 0);
  const main = shown.filter((c) => !related.includes(c));
  const uncited = shown.filter((c) => c.importedFrom !== "topic_search" && uses(c) === 0);
  const editable = editor?.isEditable ?? false;

  const goTo = (c: Citation) => {
    if (!editor || editor.isDestroyed) return;
    let found: number | null = null;
    editor.state.doc.descendants((node, pos) => {
      if (found === null && node.type.name === "citation" && node.attrs.citationId === c.id) found = pos;
      return found === null;
    });
    if (found === null) {
      addNotification({ type: "info", title: t("citation.not_placed_title"), message: t("citation.not_placed_body") });
      return;
    }
    editor.chain().focus().setNodeSelection(found).run();
    (editor.view.nodeDOM(found) as HTMLElement | null)?.scrollIntoView({ block: "center" });
  };

  const remove = (c: Citation) => {
    if (!documentId) return;
    const started = { documentId, editor };
    deleteCitation(c.id)
      .then(() => {
        const now = editorStore.getState();
        if (now.editorInstance === started.editor && now.documentId === started.documentId && started.editor && !started.editor.isDestroyed) {
          started.editor.commands.removeCitationsFromDocument([c.id]);
        }
        invalidateCitations(started.documentId);
      })
      .catch((error: unknown) => toastFailure("citation.delete_error_title", error));
  };

  const removeUncited = () => {
    if (!documentId || !editor || removing || !editor.isEditable) return;
    const started = { documentId, editor };
    setRemoving(true);
    void Promise.allSettled(uncited.map((c) => deleteCitation(c.id).then(() => c.id)))
      .then((results) => {
        const removed = results.flatMap((r) => (r.status === "fulfilled" ? [r.value] : []));
        const failure = results.find((r) => r.status === "rejected");
        const now = editorStore.getState();
        if (now.editorInstance === started.editor && now.documentId === started.documentId && !started.editor.isDestroyed) {
          started.editor.commands.removeCitationsFromDocument(removed);
        }
        invalidateCitations(started.documentId);
        if (removed.length > 0) addNotification({ type: "success", title: t("citation.removed_uncited_title", { count: removed.length }) });
        if (failure) toastFailure("citation.delete_error_title", failure.reason);
      })
      .finally(() => setRemoving(false));
  };

  const onImport = (file: File | undefined) => {
    if (!file || !documentId) return;
    const id = documentId;
    importReferences(id, file)
      .then((count) => {
        invalidateCitations(id);
        addNotification({ type: "success", title: t("citation.inserted_title"), message: t("citation.imported_count", { count }) });
      })
      .catch((error: unknown) => toastFailure("citation.import_error_title", error));
  };

  return (
    <div className="kcpanel__body" data-sources-tab="">
      <p className="kcpanel__hint">{t("plagiarism.citation_hint")}</p>
      <div className="kcpanel__actions">
        <Button size="sm" onClick={() => openCitationPicker()} data-panel-add="">
          {t("citation.panel_add")}
        </Button>
        <Button size="sm" variant="outline" onClick={() => fileInput.current?.click()}>
          {t("citation.import_bib")}
        </Button>
        <input
          ref={fileInput}
          type="file"
          accept=".bib,.ris"
          hidden
          data-panel-import=""
          onChange={(e) => {
            onImport(e.target.files?.[0]);
            e.target.value = "";
          }}
        />
        {editable && uncited.length > 0 ? (
          <Button size="sm" variant="ghost" onClick={removeUncited} disabled={removing}>
            {t("citation.remove_uncited", { count: uncited.length })}
          </Button>
        ) : null}
        <span className="kcpanel__muted">{t("citation.in_library", { count: shown.length })}</span>
      </div>
      {redacted.length > 0 ? <LockedNotice count={redacted.length} sticky /> : null}
      {loading ? <Skeleton className="kcpanel__skeleton" /> : null}
      {!loading && citations.length === 0 ? (
        <div className="kcpanel__empty">
          <strong>{t("citation.no_sources")}</strong>
          <p>{t("citation.library_empty")}</p>
        </div>
      ) : null}
      <ul className="kcpanel__list">
        {main.map((c) => (
          <SourceItem key={c.id} citation={c} uses={uses(c)} onGoTo={goTo} onDelete={remove} />
        ))}
      </ul>
      {related.length > 0 ? (
        <section className="kcpanel__related">
          <h3>{t("citation.related_title", { count: related.length })}</h3>
          <p className="kcpanel__hint">{t("citation.related_hint")}</p>
          <ul className="kcpanel__list">
            {related.map((c) => (
              <SourceItem key={c.id} citation={c} uses={0} onGoTo={goTo} onDelete={remove} />
            ))}
          </ul>
        </section>
      ) : null}
    </div>
  );
}

function SourceItem({ citation, uses, onGoTo, onDelete }: { citation: Citation; uses: number; onGoTo(c: Citation): void; onDelete(c: Citation): void }) {
  const t = useT();
  return (
    <li className="kcpanel__item" data-source-item={citation.id}>
      <strong>{citation.inTextCitation}</strong>
      {citation.inTextNarrative ? <span className="kcpanel__muted">{t("citation.narrative_label", { text: citation.inTextNarrative })}</span> : null}
      <span>{citation.title}</span>
      <span className="kcpanel__muted">{uses === 0 ? t("citation.unused") : t("citation.used_times", { count: uses })}</span>
      <div className="kcpanel__itemActions">
        <Button size="xs" variant="ghost" onClick={() => onGoTo(citation)}>
          {t("citation.go_to")}
        </Button>
        <Button size="xs" variant="ghost" onClick={() => openCitationPickerForEdit(citation)}>
          {t("citation.edit")}
        </Button>
        <Button size="xs" variant="ghost" onClick={() => onDelete(citation)}>
          {t("citation.delete")}
        </Button>
      </div>
    </li>
  );
}

function BibliographyTab({ documentId, format, hasBlock, hasHeading }: { documentId: string | null; format: string; hasBlock: boolean; hasHeading: boolean }) {
  const t = useT();
  const refs = useReferenceList(documentId, format);
  const editor = useEditorStore((s) => s.editorInstance);
  const data = refs.data;
  const locked = data ? isLockedList(data) : false;
  const maskedCount = data ? data.references.filter(isMaskedReference).length || data.count : 0;
  const visible = (data?.references ?? []).filter((r) => !isMaskedReference(r));

  const copy = (text: string) =>
    navigator.clipboard
      .writeText(text)
      .then(() => addNotification({ type: "success", title: t("citation.copied_title") }))
      .catch(() => addNotification({ type: "error", title: t("citation.copy_error_title") }));

  const insert = () => {
    if (!editor || editor.isDestroyed || !data || locked) return;
    if (editor.schema.nodes.bibliography) {
      editor.commands.insertBibliography({ format: data.format, references: data.references });
      return;
    }
    const end = editor.state.doc.content.size;
    editor.commands.insertContentAt(end, visible.map((r) => ({ type: "paragraph", content: [{ type: "text", text: plainReference(r) }] })));
  };

  const download = (kind: "bibtex" | "ris") => {
    if (!documentId || locked) return;
    exportReferences(documentId, kind)
      .then((blob) => saveDownload(blob, kind === "bibtex" ? "references.bib" : "references.ris"))
      .catch((error: unknown) => toastFailure("citation.export_error_title", error));
  };

  return (
    <div className="kcpanel__body" data-bibliography-tab="">
      <p className="kcpanel__hint">{t("plagiarism.references_hint")}</p>
      <div className="kcpanel__actions">
        <Button size="sm" variant="outline" leadingIcon={<Copy size={14} aria-hidden="true" />} disabled={locked || !data} onClick={() => data && copy(plainReference(data.fullText))} data-copy-all="">
          {t("citation.copy_all")}
        </Button>
        {hasBlock ? (
          <Button size="sm" disabled={locked || !data} onClick={insert} data-update-bibliography="">
            {t("citation.update_bibliography")}
          </Button>
        ) : !hasHeading ? (
          <Button size="sm" disabled={locked || !data} onClick={insert} data-insert-bibliography="">
            {t("citation.insert_end")}
          </Button>
        ) : null}
        <Button size="sm" variant="ghost" leadingIcon={<Download size={14} aria-hidden="true" />} disabled={locked || !data} onClick={() => download("bibtex")} data-export="bib">
          .bib
        </Button>
        <Button size="sm" variant="ghost" leadingIcon={<Download size={14} aria-hidden="true" />} disabled={locked || !data} onClick={() => download("ris")} data-export="ris">
          .ris
        </Button>
      </div>
      {locked ? <LockedNotice count={maskedCount} sticky /> : null}
      {refs.isLoading ? (
        <div>
          {Array.from({ length: 5 }, (_, i) => (
            <Skeleton key={i} className="kcpanel__skeleton" />
          ))}
        </div>
      ) : null}
      {data && data.references.length === 0 ? (
        <div className="kcpanel__empty">
          <strong>{t("citation.references_empty_title")}</strong>
          <p>{t("citation.references_empty_body")}</p>
        </div>
      ) : null}
      <ol className="kcpanel__refs" data-style-numbers={numberedByStyle(visible.map(plainReference)) ? "" : undefined}>
        {visible.map((r, i) => (
          <li key={`${i}-${r}`} data-reference-entry="">
            <span className="kcpanel__refText">
              <ReferenceText reference={r} />
            </span>
            <Button size="iconXs" variant="ghost" aria-label={t("citation.copy_one")} disabled={locked} onClick={() => copy(plainReference(r))}>
              <Copy size={12} aria-hidden="true" />
            </Button>
          </li>
        ))}
      </ol>
    </div>
  );
}
