// The card over a citation in the text: what the source is, a switch between the
// parenthetical and the narrative form, the evidence for the claim in the writer's own
// library, and editing or deleting the citation.
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useQuery } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import type { Editor } from "@tiptap/core";
import { useT } from "../../core/i18n/useT.ts";
import { useModuleFlags } from "../../core/flags/hooks.ts";
import { useAuthStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { Tooltip } from "../../ui/overlays.tsx";
import { SafeExternalLink } from "../../ui/SafeExternalLink.tsx";
import { useEditorStore } from "../../editor/editorStore.ts";
import { openCitationPickerForEdit } from "../../editor/citations/index.ts";
import { Link } from "react-router";
import { findPassages, retrySource, type PassagesAnswer } from "../../research/index.ts";
import { deleteCitation, fetchOccurrence, invalidateCitations, journalInDoaj, type Citation } from "../citationsApi.ts";
import { FORMAT_LABELS } from "../formats.ts";
import { useCitationList, toastFailure } from "../queries.ts";
import { LockedNotice } from "../panel/LockedNotice.tsx";
import { authorLine, compactCount, sourceLink, withoutScheme } from "./hoverRules.ts";
import { switchForm } from "./switchForm.ts";

const OPEN_DELAY_MS = 220;
const CLOSE_DELAY_MS = 380;

interface Hovered {
  el: HTMLElement;
  citationId: string;
  rect: DOMRect;
}

function citationPos(editor: Editor, el: HTMLElement): number | null {
  try {
    const at = editor.view.posAtDOM(el, 0);
    for (const pos of [at, at - 1]) {
      const node = pos >= 0 ? editor.state.doc.nodeAt(pos) : null;
      if (node?.type.name === "citation" && editor.view.nodeDOM(pos) === el) return pos;
    }
  } catch {
    return null;
  }
  return null;
}

export function CitationHoverCard() {
  const editor = useEditorStore((s) => s.editorInstance);
  const documentId = useEditorStore((s) => s.documentId);
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const [hovered, setHovered] = useState<Hovered | null>(null);
  const [evidenceOpen, setEvidenceOpen] = useState(false);
  const timers = useRef<{ open?: ReturnType<typeof setTimeout>; close?: ReturnType<typeof setTimeout> }>({});
  const inCard = useRef(false);
  const evidenceRef = useRef(false);
  evidenceRef.current = evidenceOpen;

  // A new document, editor or user closes the card.
  useEffect(() => {
    setHovered(null);
    setEvidenceOpen(false);
  }, [editor, documentId, userId]);

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const dom = editor.view.dom;
    const clear = (which: "open" | "close") => {
      clearTimeout(timers.current[which]);
      timers.current[which] = undefined;
    };
    const scheduleClose = () => {
      clear("close");
      timers.current.close = setTimeout(() => {
        if (!inCard.current && !evidenceRef.current) setHovered(null);
      }, CLOSE_DELAY_MS);
    };
    const over = (event: MouseEvent) => {
      const el = (event.target as HTMLElement | null)?.closest?.<HTMLElement>(".kestro-cite[data-kestro-citation]");
      if (!el || !dom.contains(el)) return;
      clear("close");
      clear("open");
      timers.current.open = setTimeout(() => {
        const id = el.getAttribute("data-kestro-citation");
        if (id && el.isConnected) setHovered({ el, citationId: id, rect: el.getBoundingClientRect() });
      }, OPEN_DELAY_MS);
    };
    const out = (event: MouseEvent) => {
      const el = (event.target as HTMLElement | null)?.closest?.(".kestro-cite");
      if (!el) return;
      clear("open");
      scheduleClose();
    };
    dom.addEventListener("mouseover", over);
    dom.addEventListener("mouseout", out);
    const t = timers.current;
    return () => {
      dom.removeEventListener("mouseover", over);
      dom.removeEventListener("mouseout", out);
      clearTimeout(t.open);
      clearTimeout(t.close);
    };
  }, [editor]);

  if (!hovered || !editor || editor.isDestroyed || !documentId) return null;
  return createPortal(
    <div
      className="kch"
      role="dialog"
      aria-label={hovered.el.textContent ?? ""}
      data-citation-hover-card=""
      style={{ top: hovered.rect.bottom + 6 + window.scrollY, left: Math.max(8, hovered.rect.left + window.scrollX) }}
      onMouseEnter={() => {
        inCard.current = true;
        clearTimeout(timers.current.close);
      }}
      onMouseLeave={() => {
        inCard.current = false;
        clearTimeout(timers.current.close);
        timers.current.close = setTimeout(() => {
          if (!inCard.current && !evidenceRef.current) setHovered(null);
        }, CLOSE_DELAY_MS);
      }}
    >
      <CardBody
        editor={editor}
        documentId={documentId}
        hovered={hovered}
        onClose={() => setHovered(null)}
        evidenceOpen={evidenceOpen}
        setEvidenceOpen={setEvidenceOpen}
      />
    </div>,
    document.body,
  );
}

function CardBody({
  editor,
  documentId,
  hovered,
  onClose,
  evidenceOpen,
  setEvidenceOpen,
}: {
  editor: Editor;
  documentId: string;
  hovered: Hovered;
  onClose(): void;
  evidenceOpen: boolean;
  setEvidenceOpen(v: boolean): void;
}) {
  const t = useT();
  const flags = useModuleFlags();
  const list = useCitationList(documentId);
  const citation = list.data?.find((c) => c.id === hovered.citationId) ?? null;
  const doaj = useQuery({
    queryKey: ["citations", "journal", citation?.issn ?? ""],
    queryFn: () => journalInDoaj(citation!.issn!),
    enabled: Boolean(citation?.issn) && !citation?.redacted,
    staleTime: 86_400_000,
  });
  if (!citation) return <p className="kch__muted">{list.isLoading ? t("common.loading") : t("citation.hover.no_metadata")}</p>;
  if (citation.redacted) return <LockedNotice count={1} />;

  const pos = citationPos(editor, hovered.el);
  const node = pos !== null ? editor.state.doc.nodeAt(pos) : null;
  const editable = editor.isEditable;
  const link = sourceLink(citation.sourceUrl, citation.doi);
  const journal = citation.journal
    ? `${citation.journal}${citation.volume ? `, ${citation.volume}` : ""}${citation.issue ? `(${citation.issue})` : ""}${citation.pages ? `, ${citation.pages}` : ""}`
    : null;
  const hasQuote = Boolean(node?.attrs.quoteSourceId);
  const nothing = !citation.title && citation.authors.length === 0 && !journal && !link;

  return (
    <>
      <div className="kch__badges">
        {citation.isRetracted ? <span className="kch__badge kch__badge--bad">{t("citation.badge.retracted")}</span> : null}
        {citation.articleType ? <span className="kch__badge">{t(`citation.type.${citation.articleType}`)}</span> : null}
        {citation.citationCount != null ? <span className="kch__badge">{t("citation.badge.cited_by", { count: compactCount(citation.citationCount) })}</span> : null}
        {citation.isOpenAccess ? <span className="kch__badge kch__badge--ok">{t("citation.badge.open_access")}</span> : null}
        {doaj.data ? (
          <Tooltip label={t("citation.badge.doaj_hint")}>
            <span className="kch__badge kch__badge--ok">{t("citation.badge.doaj")}</span>
          </Tooltip>
        ) : null}
      </div>
      {nothing ? <p className="kch__muted">{t("citation.hover.no_metadata")}</p> : null}
      {citation.title ? <strong className="kch__title">{citation.title}</strong> : null}
      <div className="kch__muted">{[authorLine(citation.authors), citation.year].filter(Boolean).join(" · ")}</div>
      {journal ? <div className="kch__muted">{journal}</div> : null}
      {link ? (
        <SafeExternalLink href={link} className="kch__link">
          {withoutScheme(link)}
        </SafeExternalLink>
      ) : null}
      {editable && citation.inTextNarrative && pos !== null && node ? (
        <FormSwitch editor={editor} documentId={documentId} citation={citation} pos={pos} />
      ) : null}
      <div className="kch__actions">
        <Button size="xs" variant="ghost" onClick={() => (onClose(), openCitationPickerForEdit(citation))}>
          {t("citation.hover.edit")}
        </Button>
        {hasQuote ? (
          <Tooltip label={t("citation.hover.needs_reader")}>
            <Button size="xs" variant="ghost" aria-disabled="true" data-unavailable="">
              {t("citation.hover.open_quote")}
            </Button>
          </Tooltip>
        ) : null}
        {!hasQuote && editable && flags.knowledge_base === "on" && citation.researchSourceId ? (
          <Button size="xs" variant="ghost" onClick={() => setEvidenceOpen(true)} data-hover-evidence="">
            {t("citation.evidence.find")}
          </Button>
        ) : null}
        {citation.researchSourceId ? (
          <Button size="xs" variant="ghost" asChild>
            <Link to={`/library/source/${encodeURIComponent(citation.researchSourceId)}`}>{t("citation.hover.open_pdf")}</Link>
          </Button>
        ) : null}
        <Button
          size="xs"
          variant="ghost"
          data-hover-delete=""
          onClick={() => {
            deleteCitation(citation.id)
              .then(() => {
                if (!editor.isDestroyed) editor.commands.removeCitationsFromDocument([citation.id]);
                invalidateCitations(documentId);
                onClose();
              })
              .catch((error: unknown) => toastFailure("citation.delete_error_title", error));
          }}
        >
          {t("citation.hover.delete")}
        </Button>
      </div>
      {evidenceOpen ? (
        <EvidenceDialog editor={editor} citation={citation} pos={pos} documentId={documentId} onOpenChange={setEvidenceOpen} />
      ) : null}
    </>
  );
}

function FormSwitch({ editor, documentId, citation, pos }: { editor: Editor; documentId: string; citation: Citation; pos: number }) {
  const t = useT();
  const node = editor.state.doc.nodeAt(pos)!;
  const form = node.attrs.form === "narrative" ? "narrative" : "parenthetical";
  const choose = (next: "parenthetical" | "narrative") => {
    if (next === form) return;
    switchForm(editor, { documentId, citation, pos, next }, fetchOccurrence).catch(() => addNotification({ type: "error", title: t("common.unknown_error") }));
  };
  return (
    <div className="kch__form" data-hover-form={form}>
      <span className="kch__muted">{t("citation.format.in_text_style", { format: FORMAT_LABELS[citation.citationFormat] ?? citation.citationFormat })}</span>
      <div className="kch__segmented">
        <button type="button" data-state={form === "parenthetical" ? "on" : "off"} onClick={() => choose("parenthetical")}>
          {t("citation.format.parenthetical")} <code>{citation.inTextCitation}</code>
        </button>
        <button type="button" data-state={form === "narrative" ? "on" : "off"} onClick={() => choose("narrative")} data-hover-narrative="">
          {t("citation.format.narrative")} <code>{citation.inTextNarrative}</code>
        </button>
      </div>
      <span className="kch__hint">{t(form === "narrative" ? "citation.format.narrative_hint" : "citation.format.parenthetical_hint")}</span>
    </div>
  );
}

/** The paragraph around a citation, as the query for its evidence. */
function paragraphAround(editor: Editor, pos: number | null): string {
  if (pos === null) return "";
  const $pos = editor.state.doc.resolve(pos);
  return $pos.parent.textContent.trim().slice(0, 2000);
}

let evidenceSeq = 0;

function EvidenceDialog({ editor, citation, pos, documentId, onOpenChange }: { editor: Editor; citation: Citation; pos: number | null; documentId: string; onOpenChange(v: boolean): void }) {
  const t = useT();
  const query = paragraphAround(editor, pos) || citation.title;
  const [state, setState] = useState<{ loading: boolean; error: boolean; answer: PassagesAnswer | null }>({ loading: true, error: false, answer: null });
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const search = () => {
    const mine = ++evidenceSeq;
    const who = userId;
    setState({ loading: true, error: false, answer: null });
    findPassages(citation.id, query)
      .then((answer) => {
        if (mine === evidenceSeq && who === userId) setState({ loading: false, error: false, answer });
      })
      .catch(() => {
        if (mine === evidenceSeq) setState({ loading: false, error: true, answer: null });
      })
      .finally(() => invalidateCitations(documentId));
  };
  useEffect(search, []); // eslint-disable-line react-hooks/exhaustive-deps
  const source = state.answer?.source ?? null;
  const passages = (state.answer?.passages ?? []).filter((p) => !p.isNote);
  return (
    <Dialog.Root open onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop" />
        <Dialog.Content className="k-dialog kce" data-evidence-dialog="">
          <Dialog.Title className="k-dialog__title">{t("citation.evidence.title")}</Dialog.Title>
          <Dialog.Description className="k-dialog__description">{t("citation.evidence.description")}</Dialog.Description>
          <blockquote className="kce__query">{query}</blockquote>
          {state.loading ? <p>{t("citation.evidence.loading")}</p> : null}
          {state.error ? <p>{t("citation.evidence.error")}</p> : null}
          {source ? <strong>{source.title}</strong> : null}
          {!state.loading && !state.error && passages.length === 0 ? (
            <p>{source?.status === "ready" ? t("citation.evidence.empty") : t("citation.evidence.unavailable")}</p>
          ) : null}
          <ul className="kce__list">
            {passages.map((p) => (
              <li key={p.id}>
                <p>{p.text}</p>
                <Tooltip label={t("citation.hover.needs_reader")}>
                  <Button size="xs" variant="ghost" aria-disabled="true" data-unavailable="">
                    {t("citation.evidence.open")} · {p.page ?? ""}
                    {p.pageEnd && p.page && p.pageEnd > p.page ? `–${p.pageEnd}` : ""}
                  </Button>
                </Tooltip>
              </li>
            ))}
          </ul>
          <div className="k-dialog__actions">
            {source && source.byteSize !== null && (source.status === "failed" || source.status === "unindexed") ? (
              <Button variant="outline" onClick={() => void retrySource(source.id).then(search)}>
                {t("common.retry")}
              </Button>
            ) : null}
            {source && source.byteSize === null ? (
              <Tooltip label={t("citation.hover.needs_reader")}>
                <Button variant="outline" aria-disabled="true" data-unavailable="">
                  {t("citation.evidence.supply_pdf")}
                </Button>
              </Tooltip>
            ) : null}
            {state.error || (!state.loading && passages.length === 0) ? (
              <Button variant="outline" onClick={search}>
                {t("citation.evidence.retry")}
              </Button>
            ) : null}
            <Dialog.Close asChild>
              <Button>{t("common.dismiss")}</Button>
            </Dialog.Close>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

