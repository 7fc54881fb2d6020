// The citation picker: a new citation from an identifier, a topic search, the manual
// form, the document's own sources, the writer's library or a connected reference
// manager, or an edit of an existing one. Every lookup belongs to one opening of the
// picker; an answer that arrives after it closed, or after the writer moved to another
// document, is dropped.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { Dialog } from "radix-ui";
import { X } from "lucide-react";
import { useStore } from "zustand";
import { useQuery } from "@tanstack/react-query";
import { useT } from "../../core/i18n/useT.ts";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { useBlockingOverlay } from "../../ui/blockingOverlays.ts";
import { Button } from "../../ui/Button.tsx";
import { Input } from "../../ui/Input.tsx";
import { useEditorStore } from "../../editor/editorStore.ts";
import { citationPickerStore, closeCitationPicker, type CitationEditTarget } from "../../editor/citations/index.ts";
import { citeSource, listSources, sourcesKey } from "../../research/index.ts";
import { openSettingsModal } from "../../account/index.ts";
import { freshCandidates, researchCandidatesStore, type ResearchCandidate } from "../../assistant/index.ts";
import {
  citationSchema,
  citeManagerItem,
  createCitation,
  DEFAULT_FORMAT,
  EXTRA_FIELDS,
  fetchConnections,
  fetchManagerItems,
  fetchMetadata,
  invalidateCitations,
  topicSearch,
  updateCitation,
  type Citation,
  type ExtraField,
  type ManagerItem,
  type PaperCandidate,
  type SourceMetadata,
} from "../citationsApi.ts";
import { FORMAT_LABELS } from "../formats.ts";
import { useCitationList, useCitationSettings, toastFailure } from "../queries.ts";
import { splitPersonName } from "../splitPersonName.ts";
import { formatManualAuthors, identifierKind, isWebAddress, parseManualAuthors } from "./identifier.ts";
import { insertChosenCitation } from "./insertCitation.ts";
import { ReadInMyLanguage } from "./ReadInMyLanguage.tsx";
import { isCurrent, startSession, type PickerSession } from "./pickerSession.ts";

type Tab = "fetch" | "topic" | "manual" | "library" | "my_library" | "connected";
const SOURCE_TYPES = ["article", "book", "website", "thesis", "other"] as const;

interface ManualForm {
  title: string;
  authors: string;
  year: string;
  sourceType: string;
  accessDate: string;
  extras: Record<ExtraField, string>;
}

const emptyExtras = () => Object.fromEntries(EXTRA_FIELDS.map((f) => [f, ""])) as Record<ExtraField, string>;
const emptyForm = (): ManualForm => ({ title: "", authors: "", year: "", sourceType: "article", accessDate: "", extras: emptyExtras() });

function formOf(target: CitationEditTarget): ManualForm {
  const c = citationSchema.safeParse(target);
  if (!c.success) return emptyForm();
  const extras = emptyExtras();
  for (const f of EXTRA_FIELDS) extras[f] = String(c.data[f] ?? "");
  return {
    title: c.data.title,
    authors: formatManualAuthors(c.data.authors),
    year: c.data.year ? String(c.data.year) : "",
    sourceType: c.data.sourceType,
    accessDate: (c.data.accessDate ?? "").slice(0, 10),
    extras,
  };
}

/** Authors as a lookup or search gives them: names, or parts. */
function authorsOf(list: ReadonlyArray<string | { first?: string; last?: string }>, max = 16) {
  const parsed = list
    .slice(0, max)
    .map((a) => (typeof a === "string" ? splitPersonName(a) : { last: (a.last ?? "").trim(), first: (a.first ?? "").trim() }))
    .filter((a) => a.last !== "");
  return parsed.length > 0 ? parsed : [{ last: "Unknown", first: "•" }];
}

function toResearchCandidate(c: PaperCandidate): ResearchCandidate {
  return {
    id: c.id,
    title: c.title,
    authors: c.authors,
    year: c.year ?? null,
    container: c.container ?? null,
    doi: c.doi ?? null,
    url: c.url ?? null,
    score: 0,
    source: c.source ?? "",
    ...(c.citationCount != null ? { citationCount: c.citationCount } : {}),
    ...(c.isOpenAccess != null ? { isOpenAccess: c.isOpenAccess } : {}),
  };
}

function fromResearchCandidate(c: ResearchCandidate): PaperCandidate {
  return {
    id: c.id,
    title: c.title,
    authors: c.authors,
    year: c.year,
    container: c.container,
    abstract: null,
    source: c.source,
    doi: c.doi,
    url: c.url,
    citationCount: c.citationCount ?? null,
    isOpenAccess: c.isOpenAccess ?? null,
    articleType: null,
  };
}

const firstAuthors = (names: readonly string[], n: number) => names.slice(0, n).join(", ") + (names.length > n ? " et al." : "");

function useMounted() {
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}

export function CitationPicker() {
  const t = useT();
  const picker = useStore(citationPickerStore);
  const open = picker.citationPickerOpen;
  useBlockingOverlay(open);
  const documentId = useEditorStore((s) => s.documentId);
  const settings = useCitationSettings(open ? documentId : null);
  const format = settings.data?.citationFormat ?? DEFAULT_FORMAT;
  const runtime = useRuntimeConfig();
  const mounted = useMounted();
  const session = useRef<PickerSession | null>(null);

  const [tab, setTab] = useState<Tab>("fetch");
  const [busy, setBusy] = useState(false);
  const [identifier, setIdentifier] = useState("");
  const [metadata, setMetadata] = useState<{ metadata: SourceMetadata; inText: string } | null>(null);
  const [topic, setTopic] = useState("");
  const [candidates, setCandidates] = useState<PaperCandidate[] | null>(null);
  const [searching, setSearching] = useState(false);
  const searchSeq = useRef(0);
  const [form, setForm] = useState<ManualForm>(emptyForm);
  const [moreOpen, setMoreOpen] = useState(false);
  const edit = picker.citationEditTarget;

  const current = () => (session.current && isCurrent(session.current, mounted.current) ? session.current : null);

  const runTopicSearch = (query: string) => {
    const q = query.trim();
    if (q.length < 3) return;
    const mine = ++searchSeq.current;
    const s = session.current;
    setSearching(true);
    topicSearch(q)
      .then((found) => {
        if (mine !== searchSeq.current || !s || !isCurrent(s, mounted.current)) return;
        setCandidates(found);
        researchCandidatesStore.getState().setCandidates(q, found.map(toResearchCandidate));
      })
      .catch((error: unknown) => {
        if (mine === searchSeq.current && s && isCurrent(s, mounted.current)) toastFailure("citation.topic_search_error_title", error);
      })
      .finally(() => {
        if (mine === searchSeq.current) setSearching(false);
      });
  };

  // Each opening starts afresh.
  useEffect(() => {
    if (!open) {
      session.current = null;
      setTab("fetch");
      setIdentifier("");
      setMetadata(null);
      setTopic("");
      setCandidates(null);
      setForm(emptyForm());
      setBusy(false);
      setSearching(false);
      searchSeq.current++;
      return;
    }
    session.current = startSession();
    const prefill = picker.citationPickerPrefill;
    if (edit) {
      const f = formOf(edit);
      setForm(f);
      setMoreOpen(EXTRA_FIELDS.some((k) => f.extras[k] !== ""));
      setTab("manual");
    } else if (prefill?.topicQuery) {
      setTab("topic");
      setTopic(prefill.topicQuery);
      runTopicSearch(prefill.topicQuery);
    } else {
      // The assistant's latest paper search, while fresh, is the topic tab's starting list.
      const found = freshCandidates();
      if (found) {
        setTopic(found.query);
        setCandidates(found.candidates.map(fromResearchCandidate));
      }
      if (prefill?.url || prefill?.doi) {
        setIdentifier(prefill.url && (isWebAddress(prefill.url) || !prefill.doi) ? prefill.url : (prefill.doi ?? ""));
      }
    }
    // Only an opening (a new count) resets the picker.
  }, [open, picker.openCount]); // eslint-disable-line react-hooks/exhaustive-deps

  const lookUp = () => {
    const value = identifier.trim();
    if (!value || busy) return;
    const s = session.current;
    setBusy(true);
    setMetadata(null);
    fetchMetadata({ type: identifierKind(value), value, format })
      .then((answer) => {
        if (!s || !isCurrent(s, mounted.current)) return;
        setMetadata({ metadata: answer.metadata, inText: answer.formatted.inText });
        setForm((f) => (f.title ? f : { ...f, title: answer.metadata.title }));
      })
      .catch((error: unknown) => {
        if (s && isCurrent(s, mounted.current)) toastFailure("citation.fetch_error_title", error);
      })
      .finally(() => setBusy(false));
  };

  const create = (body: Omit<Parameters<typeof createCitation>[0], "documentId" | "format">, verified: boolean) => {
    const s = current();
    if (!s?.documentId) return;
    setBusy(true);
    createCitation({ ...body, documentId: s.documentId, format, plagiarismMatchId: picker.citationPickerPrefill?.matchId })
      .then((citation) => {
        if (isCurrent(s, mounted.current)) insertChosenCitation(s, citation, verified);
      })
      .catch((error: unknown) => {
        if (isCurrent(s, mounted.current)) toastFailure("citation.create_error_title", error);
      })
      .finally(() => setBusy(false));
  };

  const insertFromMetadata = () => {
    if (!metadata) return;
    const m = metadata.metadata;
    create(
      {
        sourceType: m.sourceType ?? "article",
        title: m.title || form.title,
        authors: authorsOf(m.authors),
        year: m.year ?? null,
        ...(m.journal ? { journal: m.journal } : {}),
        ...(m.volume ? { volume: m.volume } : {}),
        ...(m.issue ? { issue: m.issue } : {}),
        ...(m.pages ? { pages: m.pages } : {}),
        ...(m.doi ? { doi: m.doi } : {}),
        ...(m.isbn ? { isbn: m.isbn } : {}),
        ...(m.publisher ? { publisher: m.publisher } : {}),
        ...(m.url || isWebAddress(identifier) ? { sourceUrl: m.url ?? identifier.trim() } : {}),
        ...(m.abstract ? { abstract: m.abstract } : {}),
        ...(m.citationCount != null ? { citationCount: m.citationCount } : {}),
        ...(m.isOpenAccess != null ? { isOpenAccess: m.isOpenAccess } : {}),
        ...(m.articleType ? { articleType: m.articleType } : {}),
      },
      true,
    );
  };

  const insertCandidate = (c: PaperCandidate) =>
    create(
      {
        sourceType: "article",
        title: c.title,
        authors: authorsOf(c.authors),
        year: c.year ?? null,
        ...(c.container ? { journal: c.container } : {}),
        ...(c.doi ? { doi: c.doi } : {}),
        ...(c.url ? { sourceUrl: c.url } : {}),
        ...(c.citationCount != null ? { citationCount: c.citationCount } : {}),
        ...(c.isOpenAccess != null ? { isOpenAccess: c.isOpenAccess } : {}),
        ...(c.articleType ? { articleType: c.articleType } : {}),
        ...(c.abstract ? { abstract: c.abstract } : {}),
      },
      true,
    );

  const manualBody = () => {
    const year = Number.parseInt(form.year, 10);
    const extras = Object.fromEntries(EXTRA_FIELDS.filter((k) => form.extras[k].trim() !== "").map((k) => [k, form.extras[k].trim()]));
    return {
      title: form.title.trim(),
      authors: parseManualAuthors(form.authors),
      year: Number.isFinite(year) ? year : null,
      sourceType: form.sourceType,
      ...(form.accessDate ? { accessDate: form.accessDate } : {}),
      extras,
    };
  };

  const insertManual = () => {
    const body = manualBody();
    if (!body.title) {
      addNotification({ type: "error", title: t("citation.missing_title") });
      return;
    }
    const { extras, ...rest } = body;
    create({ ...rest, ...extras, ...(identifier.trim() ? { sourceUrl: identifier.trim() } : {}) }, false);
  };

  const saveEdit = () => {
    if (!edit) return;
    const s = current();
    if (!s?.documentId) return;
    if (edit.redacted === true) {
      addNotification({ type: "error", title: t("citation.gated_cannot_edit") });
      return;
    }
    const body = manualBody();
    if (!body.title) {
      addNotification({ type: "error", title: t("citation.missing_title") });
      return;
    }
    const { extras, ...rest } = body;
    // An extra field emptied in the form is cleared on the server.
    const allExtras = Object.fromEntries(EXTRA_FIELDS.map((k) => [k, extras[k] ?? null]));
    setBusy(true);
    updateCitation(edit.id, { ...rest, accessDate: form.accessDate || undefined, ...allExtras })
      .then((updated) => {
        if (!isCurrent(s, mounted.current)) return;
        closeCitationPicker();
        setTimeout(() => {
          if (!updated.redacted && updated.inTextCitation && s.editor && !s.editor.isDestroyed) {
            s.editor.commands.updateCitationsInDocument({
              [updated.id]: { format: updated.citationFormat, rendered: updated.inTextCitation, narrative: updated.inTextNarrative ?? null },
            });
          }
          invalidateCitations(s.documentId!);
          addNotification({ type: "success", title: t("citation.updated_title") });
        }, 0);
      })
      .catch((error: unknown) => {
        if (isCurrent(s, mounted.current)) toastFailure("citation.update_error_title", error);
      })
      .finally(() => setBusy(false));
  };

  const insertExisting = (c: Citation) => {
    const s = current();
    if (!s) return;
    if (c.redacted) {
      addNotification({ type: "error", title: t("citation.gated_cannot_insert") });
      return;
    }
    insertChosenCitation(s, c, true);
  };

  const cite = (work: (documentId: string) => Promise<unknown>, failureKey: string) => {
    const s = current();
    if (!s?.documentId) return;
    setBusy(true);
    work(s.documentId)
      .then((answer) => {
        const citation = citationSchema.parse(answer);
        if (isCurrent(s, mounted.current)) insertChosenCitation(s, citation, true);
      })
      .catch((error: unknown) => {
        if (isCurrent(s, mounted.current)) toastFailure(failureKey, error);
      })
      .finally(() => setBusy(false));
  };

  const tabs: Array<[Tab, string]> = [
    ["fetch", t("citation.tab_fetch")],
    ["topic", t("citation.tab_topic")],
    ["manual", t("citation.tab_manual")],
    ["library", t("citation.tab_library")],
    ["my_library", t("citation.tab_my_library")],
    ...(runtime.referenceManagersEnabled ? ([["connected", t("citation.tab_connected")]] as Array<[Tab, string]>) : []),
  ];

  const footerAction =
    edit !== null ? (
      <Button onClick={saveEdit} disabled={busy || !form.title.trim()}>
        {t("citation.save_btn")}
      </Button>
    ) : tab === "fetch" ? (
      <Button onClick={insertFromMetadata} disabled={busy || !metadata} data-picker-insert="">
        {t("citation.insert_btn")}
      </Button>
    ) : tab === "manual" ? (
      <Button onClick={insertManual} disabled={busy || !form.title.trim()} data-picker-insert="">
        {t("citation.insert_btn")}
      </Button>
    ) : null;

  return (
    <Dialog.Root open={open} onOpenChange={(next) => (next ? undefined : closeCitationPicker())}>
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop" />
        <Dialog.Content className="k-dialog kcp" data-citation-picker="" aria-describedby="kcp-desc" onOpenAutoFocus={(e) => e.preventDefault()}>
          <header className="kcp__head">
            <Dialog.Title className="k-dialog__title">{edit ? t("citation.edit_title") : t("citation.picker_title")}</Dialog.Title>
            <Dialog.Close asChild>
              <Button variant="ghost" size="iconSm" aria-label={t("citation.dialog_cancel")}>
                <X size={16} aria-hidden="true" />
              </Button>
            </Dialog.Close>
          </header>
          <p id="kcp-desc" className="k-dialog__description">
            {edit ? t("citation.edit_desc") : t("citation.picker_uses_format", { format: FORMAT_LABELS[format] ?? format })} {t("citation.never_invented")}
          </p>
          {edit ? null : (
            <div className="kcp__tabs" role="tablist">
              {tabs.map(([id, label]) => (
                <button key={id} type="button" role="tab" aria-selected={tab === id} className="kcp__tab" data-state={tab === id ? "on" : "off"} onClick={() => setTab(id)}>
                  {label}
                </button>
              ))}
            </div>
          )}
          <div className="kcp__body">
            {tab === "fetch" && !edit ? (
              <FetchTab
                value={identifier}
                onChange={setIdentifier}
                onFetch={lookUp}
                busy={busy}
                result={metadata}
              />
            ) : null}
            {tab === "topic" && !edit ? (
              <TopicTab
                query={topic}
                onQuery={setTopic}
                onSearch={() => runTopicSearch(topic)}
                searching={searching}
                candidates={candidates}
                onChoose={insertCandidate}
                busy={busy}
              />
            ) : null}
            {tab === "manual" || edit ? <ManualTab form={form} setForm={setForm} moreOpen={moreOpen} setMoreOpen={setMoreOpen} /> : null}
            {tab === "library" && !edit ? <DocumentSourcesTab documentId={documentId} onChoose={insertExisting} busy={busy} /> : null}
            {tab === "my_library" && !edit ? (
              <MyLibraryTab
                onChoose={(id) => cite((doc) => citeSource(id, { documentId: doc, format }), "citation.cite_source_failed")}
                busy={busy}
              />
            ) : null}
            {tab === "connected" && !edit ? (
              <ConnectedTab onChoose={(item) => cite((doc) => citeManagerItem(item.id, doc), "citation.connected_insert_failed")} busy={busy} />
            ) : null}
          </div>
          <footer className="kcp__foot">
            <span className="kcp__style">
              {t("citation.active_style")} <strong>{FORMAT_LABELS[format] ?? format}</strong>
            </span>
            <span className="kcp__actions">
              <Button variant="outline" onClick={() => closeCitationPicker()}>
                {t("citation.dialog_cancel")}
              </Button>
              {footerAction}
            </span>
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="kcp__field">
      <span>{label}</span>
      {children}
    </label>
  );
}

function FetchTab(props: { value: string; onChange(v: string): void; onFetch(): void; busy: boolean; result: { metadata: SourceMetadata; inText: string } | null }) {
  const t = useT();
  const m = props.result?.metadata;
  const names = m ? m.authors.map((a) => (typeof a === "string" ? a : `${a.first} ${a.last}`.trim())) : [];
  return (
    <div className="kcp__pane">
      <div className="kcp__row">
        <Input
          value={props.value}
          placeholder={t("citation.doi_url_placeholder")}
          aria-label={t("citation.tab_fetch")}
          onChange={(e) => props.onChange(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              props.onFetch();
            }
          }}
          data-picker-identifier=""
        />
        <Button onClick={props.onFetch} disabled={props.busy || !props.value.trim()} data-picker-fetch="">
          {t("citation.fetch_btn")}
        </Button>
      </div>
      <p className="kcp__hint">{t("citation.supported_identifiers")}</p>
      {m ? (
        <div className="kcp__card" data-picker-result="">
          <div className="kcp__badges">
            <span className="kcp__badge kcp__badge--ok">{t("citation.verified_source")}</span>
            {m.doi ? <span className="kcp__muted">doi:{m.doi}</span> : null}
            <span className="kcp__muted">{m.sourceType ?? t("citation.st_article")}</span>
          </div>
          <strong className="kcp__title">{m.title}</strong>
          <div className="kcp__muted">{firstAuthors(names, 4)}</div>
          <div className="kcp__muted">
            {[m.journal, m.year, m.volume ? `Vol. ${m.volume}${m.issue ? ` (${m.issue})` : ""}` : null, m.pages ? `pp. ${m.pages}` : null].filter(Boolean).join(" · ")}
          </div>
          <div className="kcp__preview">
            {t("citation.in_text_preview")} <code>{props.result!.inText}</code>
          </div>
        </div>
      ) : null}
    </div>
  );
}

function TopicTab(props: {
  query: string;
  onQuery(v: string): void;
  onSearch(): void;
  searching: boolean;
  candidates: PaperCandidate[] | null;
  onChoose(c: PaperCandidate): void;
  busy: boolean;
}) {
  const t = useT();
  return (
    <div className="kcp__pane">
      <div className="kcp__row">
        <Input
          value={props.query}
          placeholder={t("citation.topic_query_placeholder")}
          aria-label={t("citation.tab_topic")}
          onChange={(e) => props.onQuery(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              props.onSearch();
            }
          }}
          data-picker-topic=""
        />
        <Button onClick={props.onSearch} disabled={props.searching || props.query.trim().length < 3}>
          {t("citation.topic_search_btn")}
        </Button>
      </div>
      {props.searching ? <p className="kcp__hint">{t("citation.topic_searching")}</p> : null}
      {!props.searching && props.candidates?.length === 0 ? <p className="kcp__hint">{t("citation.topic_no_results")}</p> : null}
      {!props.searching && props.candidates === null ? <p className="kcp__hint">{t("citation.topic_hint")}</p> : null}
      <ul className="kcp__list">
        {(props.candidates ?? []).map((c) => (
          <li key={c.id} className="kcp__card" data-picker-candidate={c.id}>
            <strong className="kcp__title">{c.title}</strong>
            <div className="kcp__muted">{[firstAuthors(c.authors, 3), c.year, c.container].filter(Boolean).join(" · ")}</div>
            {c.abstract ? <p className="kcp__abstract">{c.abstract}</p> : null}
            <div className="kcp__meta">
              {c.abstract ? <ReadInMyLanguage abstract={c.abstract} /> : null}
              {c.source ? <span className="kcp__muted">{c.source}</span> : null}
              {c.doi ? <span className="kcp__muted">doi:{c.doi}</span> : null}
              {c.citationCount != null ? <span className="kcp__muted">{t("citation.citations_count", { count: c.citationCount })}</span> : null}
              <Button size="sm" onClick={() => props.onChoose(c)} disabled={props.busy}>
                {t("citation.insert_btn")}
              </Button>
            </div>
          </li>
        ))}
      </ul>
    </div>
  );
}

function ManualTab({ form, setForm, moreOpen, setMoreOpen }: { form: ManualForm; setForm(f: ManualForm): void; moreOpen: boolean; setMoreOpen(v: boolean): void }) {
  const t = useT();
  const set = (patch: Partial<ManualForm>) => setForm({ ...form, ...patch });
  const showAccess = form.sourceType === "website" || form.accessDate !== "";
  return (
    <div className="kcp__pane kcp__form">
      <Field label={t("citation.title_label")}>
        <Input value={form.title} onChange={(e) => set({ title: e.target.value })} data-picker-title="" />
      </Field>
      <Field label={t("citation.authors_label")}>
        <Input value={form.authors} placeholder={t("citation.authors_ph")} onChange={(e) => set({ authors: e.target.value })} data-picker-authors="" />
      </Field>
      <div className="kcp__row">
        <Field label={t("citation.year_label")}>
          <Input value={form.year} inputMode="numeric" onChange={(e) => set({ year: e.target.value })} data-picker-year="" />
        </Field>
        <Field label={t("citation.sourcetype_label")}>
          <select className="k-input" value={form.sourceType} onChange={(e) => set({ sourceType: e.target.value })}>
            {SOURCE_TYPES.map((s) => (
              <option key={s} value={s}>
                {t(`citation.st_${s}`)}
              </option>
            ))}
          </select>
        </Field>
      </div>
      {showAccess ? (
        <Field label={t("citation.accessdate_label")}>
          <Input type="date" value={form.accessDate} onChange={(e) => set({ accessDate: e.target.value })} />
          <span className="kcp__hint">{t("citation.accessdate_hint")}</span>
        </Field>
      ) : null}
      <details open={moreOpen} onToggle={(e) => setMoreOpen((e.target as HTMLDetailsElement).open)}>
        <summary>{t("citation.more_details")}</summary>
        <div className="kcp__extras">
          {EXTRA_FIELDS.map((k) => (
            <Field key={k} label={t(`citation.field_${k}`)}>
              <Input value={form.extras[k]} onChange={(e) => set({ extras: { ...form.extras, [k]: e.target.value } })} />
            </Field>
          ))}
        </div>
      </details>
    </div>
  );
}

function DocumentSourcesTab({ documentId, onChoose, busy }: { documentId: string | null; onChoose(c: Citation): void; busy: boolean }) {
  const t = useT();
  const list = useCitationList(documentId);
  const items = list.data ?? [];
  if (list.isLoading) return <p className="kcp__hint">{t("common.loading")}</p>;
  if (items.length === 0) return <p className="kcp__hint">{t("citation.library_empty")}</p>;
  return (
    <ul className="kcp__list">
      {items.map((c) => (
        <li key={c.id}>
          <button type="button" className="kcp__choice" disabled={busy} onClick={() => onChoose(c)} data-picker-existing={c.id}>
            {c.redacted ? t("citation.redacted_item") : `${c.inTextCitation ?? ""} · ${c.title}`}
          </button>
        </li>
      ))}
    </ul>
  );
}

function MyLibraryTab({ onChoose, busy }: { onChoose(id: string): void; busy: boolean }) {
  const t = useT();
  const sources = useQuery({ queryKey: sourcesKey({}), queryFn: ({ signal }) => listSources({}, signal), staleTime: 60_000 });
  if (sources.isLoading) return <p className="kcp__hint">{t("common.loading")}</p>;
  const items = sources.data ?? [];
  if (items.length === 0) return <p className="kcp__hint">{t("citation.my_library_empty")}</p>;
  return (
    <ul className="kcp__list">
      {items.map((s) => (
        <li key={s.id}>
          <button type="button" className="kcp__choice" disabled={busy} onClick={() => onChoose(s.id)} data-picker-source={s.id}>
            <strong>{s.title}</strong>
            <span className="kcp__muted">{[s.authors.slice(0, 3).join("; "), s.year, s.container].filter(Boolean).join(" · ")}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

function ConnectedTab({ onChoose, busy }: { onChoose(item: ManagerItem): void; busy: boolean }) {
  const t = useT();
  const connections = useQuery({ queryKey: ["reference-managers", "connections"], queryFn: fetchConnections });
  const [query, setQuery] = useState("");
  const [debounced, setDebounced] = useState("");
  const [pages, setPages] = useState<{ items: ManagerItem[]; page: number; hasMore: boolean; loading: boolean }>({ items: [], page: 0, hasMore: false, loading: false });
  const seq = useRef(0);
  useEffect(() => {
    const timer = setTimeout(() => setDebounced(query.trim()), 300);
    return () => clearTimeout(timer);
  }, [query]);
  const load = (q: string, page: number) => {
    const mine = ++seq.current;
    setPages((p) => ({ ...p, loading: true }));
    fetchManagerItems(q, page)
      .then((answer) => {
        if (mine !== seq.current) return;
        setPages((p) => {
          const base = page === 1 ? [] : p.items;
          const seen = new Set(base.map((i) => i.id));
          return { items: [...base, ...answer.items.filter((i) => !seen.has(i.id))], page, hasMore: answer.hasMore, loading: false };
        });
      })
      .catch(() => {
        if (mine === seq.current) setPages((p) => ({ ...p, loading: false }));
      });
  };
  const connected = (connections.data?.connections ?? []).length > 0;
  useEffect(() => {
    if (connected) load(debounced, 1);
  }, [debounced, connected]); // eslint-disable-line react-hooks/exhaustive-deps
  if (connections.isLoading) return <p className="kcp__hint">{t("citation.connected_loading")}</p>;
  if (!connected) {
    return (
      <div className="kcp__empty">
        <strong>{t("citation.connected_empty_title")}</strong>
        <p>{t("citation.connected_empty_body")}</p>
        <Button
          onClick={() => {
            closeCitationPicker();
            openSettingsModal("integrations");
          }}
        >
          {t("citation.connected_connect_cta")}
        </Button>
      </div>
    );
  }
  return (
    <div className="kcp__pane">
      <Input value={query} onChange={(e) => setQuery(e.target.value)} placeholder={t("citation.connected_search_placeholder")} aria-label={t("citation.tab_connected")} />
      {pages.items.length === 0 && !pages.loading ? <p className="kcp__hint">{t("citation.connected_no_results")}</p> : null}
      <ul className="kcp__list">
        {pages.items.map((item) => (
          <li key={item.id}>
            <button type="button" className="kcp__choice" disabled={busy} onClick={() => onChoose(item)} data-picker-managed={item.id}>
              <strong>{item.title}</strong>
              <span className="kcp__muted">{[item.provider, item.authors.slice(0, 3).map((a) => a.last).join(", "), item.year].filter(Boolean).join(" · ")}</span>
            </button>
          </li>
        ))}
      </ul>
      {pages.loading ? <p className="kcp__hint">{t("citation.connected_loading")}</p> : null}
      {pages.hasMore && !pages.loading ? (
        <Button variant="outline" onClick={() => load(debounced, pages.page + 1)}>
          {t("citation.connected_load_more")}
        </Button>
      ) : null}
    </div>
  );
}
