// The thread's tool cards: one compact layout per card record, and the status line for
// everything else. Two cards act on the document: the grammar card's "Fix all" and the
// sources card's "Cite".
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { Link } from "react-router";
import { Check, Copy } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { randomUuid } from "../../core/randomId.ts";
import { queryClient } from "../../core/api/queryClient.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { reportChecklistAction } from "../../core/onboarding/checklistReport.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { createCitation, invalidateCitations, splitPersonName, type PersonName } from "../../citations/index.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import { SafeExternalLink } from "../../ui/SafeExternalLink.tsx";
import { researchCandidatesStore, type ResearchCandidate } from "../candidatesStore.ts";
import { answerHtml } from "../thread/markdown.ts";
import type { EventDisplay, StatusCard } from "./choice.ts";
import { buildFixAllBatch } from "./fixAll.ts";
import { CHECKER_TOOLS, type CardRecord, type GraphRecord, type ListRecord, type MetricsRecord, type Paper } from "./records.ts";

type T = ReturnType<typeof useT>;

/** "{{n}} word(s)": the singular key for one, the plural one otherwise. */
export function counted(t: T, key: string, n: number): string {
  return t(n === 1 ? `${key}_one` : `${key}_other`, { n });
}

function Card({ title, meta, children, tone }: { title: ReactNode; meta?: ReactNode; children?: ReactNode; tone?: string }) {
  return (
    <section className={`cw-card${tone ? ` cw-card--${tone}` : ""}`} data-card>
      <header className="cw-card__head">
        <strong>{title}</strong>
        {meta && <span className="cw-card__meta">{meta}</span>}
      </header>
      {children}
    </section>
  );
}

function More({ n, keyName = "cowriter.card.more" }: { n: number; keyName?: string }) {
  const t = useT();
  return n > 0 ? <p className="cw-card__more">{t(keyName, { n })}</p> : null;
}

function CopyButton({ text }: { text: string }) {
  const t = useT();
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 1500);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <button
      type="button"
      className="cw-card__action"
      onClick={() => {
        void navigator.clipboard?.writeText(text).then(() => setCopied(true), () => {});
      }}
    >
      {copied ? <Check size={14} aria-hidden /> : <Copy size={14} aria-hidden />}
      {copied ? t("cowriter.card.copied") : t("cowriter.card.copy")}
    </button>
  );
}

function Markdown({ text }: { text: string }) {
  const t = useT();
  const html = useMemo(() => answerHtml(text, t("cowriter.thread.image")), [text, t]);
  return <div className="cw-markdown" dangerouslySetInnerHTML={{ __html: html }} />;
}

export function StatusLine({ view }: { view: StatusCard }) {
  const t = useT();
  const dot = view.unavailable ? "grey" : view.status === "running" ? "amber" : view.status === "ok" ? "green" : "red";
  const detail =
    view.status === "ok"
      ? t("cowriter.card.status.done")
      : view.status === "error"
        ? `— ${view.unavailable ? t("cowriter.card.status.unavailable") : (view.error ?? t("cowriter.card.status.failed"))}`
        : "";
  return (
    <p className={`cw-status${view.recovered ? " cw-status--recovered" : ""}`} data-tool={view.tool} data-status={view.status}>
      <span className={`cw-dot cw-dot--${dot}`} aria-hidden />
      <code>{view.tool}</code> {detail}
      {view.recovered && <span className="cw-tag">{t("cowriter.card.status.recovered")}</span>}
    </p>
  );
}

const TEXT_TITLES: Record<string, string> = {
  summarize: "summary",
  generate_section: "section",
  read_section: "section",
  verify_ocr: "ocr",
  explain_grammar_issue: "explanation",
  export_to_latex: "latex",
  workspace_compilation: "compiled",
  ingest_context: "concept_tree",
  multimodal_synthesis: "caption",
  rewrite: "rewritten",
  translate_text: "translation",
};

function toolTitle(tool: string): string {
  const words = tool.replace(/_/g, " ");
  return words.charAt(0).toUpperCase() + words.slice(1);
}

function relativeTime(t: T, iso: string | undefined): string | undefined {
  if (!iso) return undefined;
  const at = Date.parse(iso);
  if (!Number.isFinite(at)) return undefined;
  const s = Math.max(0, Math.round((Date.now() - at) / 1000));
  if (s < 60) return t("cowriter.thread.time.just_now");
  if (s < 3600) return t("cowriter.thread.time.minutes", { n: Math.floor(s / 60) });
  if (s < 86400) return t("cowriter.thread.time.hours", { n: Math.floor(s / 3600) });
  if (s < 30 * 86400) return t("cowriter.thread.time.days", { n: Math.floor(s / 86400) });
  return new Date(at).toLocaleDateString();
}

const LIST_NOUNS: Record<string, string> = {
  list_documents: "document",
  list_sources: "source",
  search_knowledge_base: "passage",
  search_help: "article",
  recall_memory: "snippet",
  search_doc: "match",
  knowledge_graph_updater: "relation",
  suggest_synonyms: "synonym",
  cite_paragraph: "claim",
};

function ListCard({ r }: { r: ListRecord }) {
  const t = useT();
  const noun = LIST_NOUNS[r.tool] ?? "item";
  const meta = (
    <>
      · {counted(t, `cowriter.card.noun.${noun}`, r.count)}
      {r.query && ` · “${r.query}”`}
    </>
  );
  const hint = (row: ListRecord["rows"][number]): string | undefined => {
    const p = row.parts ?? {};
    if (r.tool === "list_documents") return p.machine ? t("cowriter.card.list.machine") : undefined;
    if (r.tool === "list_sources") return p.status ? t(`cowriter.card.list.status.${p.status}`) : [p.kind, p.pages !== undefined ? `${p.pages} p.` : undefined].filter(Boolean).join(" · ") || undefined;
    if (r.tool === "search_knowledge_base") return p.note ? t("cowriter.card.list.your_note") : undefined;
    if (r.tool === "search_help") return p.gated !== undefined ? (p.gated ? t("cowriter.card.list.plan_only", { plan: String(p.gated) }) : t("cowriter.card.list.plan_gated")) : undefined;
    if (r.tool === "recall_memory") return relativeTime(t, p.updatedAt as string | undefined);
    if (r.tool === "knowledge_graph_updater") return p.shared !== undefined ? counted(t, "cowriter.card.list.shared_links", Number(p.shared)) : undefined;
    if (r.tool === "cite_paragraph") return counted(t, "cowriter.card.list.candidates", Number(p.candidates ?? 0));
    return row.hint;
  };
  const secondary = (row: ListRecord["rows"][number]): string | undefined => {
    const p = row.parts ?? {};
    if (r.tool === "list_documents") {
      return [p.words !== undefined ? counted(t, "cowriter.card.noun.word", Number(p.words)) : undefined, relativeTime(t, p.updatedAt as string | undefined)].filter(Boolean).join(" · ") || undefined;
    }
    if (r.tool === "recall_memory") return row.secondary ?? t("cowriter.card.list.untitled_chat");
    if (r.tool === "search_doc") return row.secondary;
    if (r.tool === "cite_paragraph") return row.secondary ?? t("cowriter.card.list.no_candidates");
    return row.secondary;
  };
  return (
    <Card title={t(`cowriter.card.list.title.${r.tool}`)} meta={meta}>
      {r.rows.length === 0 ? (
        <p className="cw-card__empty">
          {t(`cowriter.card.list.empty.${noun}`)} {t("cowriter.card.list.empty_hint")}
        </p>
      ) : (
        <ul className="cw-card__rows">
          {r.rows.map((row, i) => (
            <li key={i}>
              <span className="cw-card__primary">
                {r.tool === "search_doc" ? t("cowriter.card.list.chars", { range: row.primary }) : row.primary || t("cowriter.card.untitled")}
              </span>
              {secondary(row) && <span className="cw-card__secondary">{secondary(row)}</span>}
              {hint(row) && <span className="cw-card__hint">{hint(row)}</span>}
            </li>
          ))}
        </ul>
      )}
      <More n={r.more} />
      {r.truncated && <p className="cw-card__note">{t("cowriter.card.list.search_doc_truncated")}</p>}
      {r.note && <p className="cw-card__note">{r.note}</p>}
      {r.unsearched !== undefined && <p className="cw-card__note">{counted(t, "cowriter.card.list.unsearched", r.unsearched)}</p>}
    </Card>
  );
}

function MetricsCard({ r }: { r: MetricsRecord }) {
  const t = useT();
  const row = (m: MetricsRecord["rows"][number], i: number) => (
    <li key={i} className={m.tone ? `cw-tone--${m.tone}` : undefined}>
      <span>{m.raw ? m.label : t(m.label)}</span>
      <strong>{m.valueKey ? t(m.value) : m.value}</strong>
    </li>
  );
  return (
    <Card title={t(`cowriter.card.metrics.title.${r.tool}`)}>
      {r.empty ? (
        <p className="cw-card__empty">{"key" in r.empty ? t(r.empty.key) : r.empty.text}</p>
      ) : (
        <>
          <ul className="cw-card__metrics">{r.rows.map(row)}</ul>
          {r.details.length > 0 && <ul className="cw-card__metrics cw-card__metrics--details">{r.details.map(row)}</ul>}
        </>
      )}
      {r.notes.map((n, i) => (
        <p key={i} className="cw-card__note">
          {"key" in n ? t(n.key, n.params) : n.text}
        </p>
      ))}
    </Card>
  );
}

const GROUP_KEYS = ["document", "pdf", "note", "certificate", "concept", "other"] as const;

function GraphCard({ r }: { r: GraphRecord }) {
  const t = useT();
  const label = (l: string) => l || t("cowriter.card.graph.untitled");
  if (r.view === "path") {
    const meta =
      r.nodes.length === 0 ? t("cowriter.card.graph.none_found") : r.nodes.length === 1 ? t("cowriter.card.graph.same_node") : counted(t, "cowriter.card.graph.steps", r.nodes.length - 1);
    return (
      <Card title={t("cowriter.card.graph.path")} meta={`· ${meta}`}>
        {r.nodes.length === 0 ? (
          <p className="cw-card__empty">{t("cowriter.card.graph.no_path")}</p>
        ) : (
          <ol className="cw-card__path">
            {r.head.map((n, i) => (
              <li key={`h${i}`}>{label(n.label)}</li>
            ))}
            {r.hidden > 0 && <li className="cw-card__more">{t("cowriter.card.more", { n: r.hidden })}</li>}
            {r.tail.map((n, i) => (
              <li key={`t${i}`}>{label(n.label)}</li>
            ))}
          </ol>
        )}
      </Card>
    );
  }
  const title = r.center ? t("cowriter.card.graph.context_map") : t("cowriter.card.graph.neighbourhood");
  const meta = [
    r.center
      ? `${t("cowriter.card.graph.from", { label: label(r.center.label) })} · ${r.nodeCount > 0 ? t("cowriter.card.graph.connected", { n: r.nodeCount }) : t("cowriter.card.graph.nothing_connected")}`
      : t("cowriter.card.graph.nodes", { n: r.nodeCount }),
    counted(t, "cowriter.card.graph.links", r.links),
    r.depth !== undefined ? t("cowriter.card.graph.depth", { n: r.depth }) : undefined,
  ]
    .filter(Boolean)
    .join(" · ");
  return (
    <Card title={title} meta={`· ${meta}`}>
      {r.groups.map((g) => (
        <p key={g.type} className="cw-card__group">
          <span className="cw-tag">{t(`cowriter.card.graph.type.${GROUP_KEYS.includes(g.type) ? g.type : "other"}`)}</span>{" "}
          {g.items.map((item) => (item.count > 1 ? `${label(item.label)} ×${item.count}` : label(item.label))).join(", ")}
          {g.more > 0 && ` +${g.more}`}
        </p>
      ))}
      {r.message && <p className="cw-card__note">{r.message}</p>}
    </Card>
  );
}

function authorsLine(t: T, authors: string[]): string {
  return authors.length > 3 ? `${authors.slice(0, 3).join(", ")} ${t("cowriter.card.sources.et_al")}` : authors.join(", ");
}

function candidateOf(p: Paper): ResearchCandidate {
  const c: ResearchCandidate = {
    id: p.id ?? p.doi ?? p.title,
    title: p.title,
    authors: p.authors,
    year: p.year ?? null,
    container: p.container ?? null,
    doi: p.doi ?? null,
    url: p.url ?? null,
    score: 0.5,
    source: p.source ?? "unknown",
  };
  if (p.citationCount !== undefined) c.citationCount = p.citationCount;
  if (p.isOpenAccess !== undefined) c.isOpenAccess = p.isOpenAccess;
  return c;
}

const MAX_CITED_AUTHORS = 16;

/** The citation record of a paper: an article with up to 16 parsed authors ("Unknown" when none). */
export function paperCitationAuthors(authors: readonly string[]): PersonName[] {
  const names = authors
    .slice(0, MAX_CITED_AUTHORS)
    .map(splitPersonName)
    .filter((n) => n.last !== "" || n.first !== "");
  return names.length > 0 ? names : [{ last: "Unknown", first: "" }];
}

async function citePaper(paper: Paper, documentId: string): Promise<void> {
  const settings = queryClient.getQueryData<{ citationFormat?: string }>(queryKeys.citations.settings(documentId));
  await createCitation({
    documentId,
    format: settings?.citationFormat ?? "APA7",
    sourceType: "article",
    title: paper.title,
    authors: paperCitationAuthors(paper.authors),
    year: paper.year ?? null,
    ...(paper.container ? { journal: paper.container } : {}),
    ...(paper.doi ? { doi: paper.doi } : {}),
    ...(paper.url ? { sourceUrl: paper.url } : {}),
    ...(paper.citationCount !== undefined ? { citationCount: paper.citationCount } : {}),
    ...(paper.isOpenAccess !== undefined ? { isOpenAccess: paper.isOpenAccess } : {}),
  });
}

function SourcesCard({ r }: { r: Extract<CardRecord, { card: "sources" }> }) {
  const t = useT();
  const documentId = useEditorStore((s) => s.documentId);
  const [cited, setCited] = useState<ReadonlySet<number>>(new Set());
  const [busy, setBusy] = useState<number | null>(null);
  useEffect(() => {
    researchCandidatesStore.getState().setCandidates(r.query, r.shownPapers.map(candidateOf));
  }, [r]);
  const cite = async (paper: Paper, index: number) => {
    if (!documentId || busy !== null) return;
    setBusy(index);
    try {
      await citePaper(paper, documentId);
      invalidateCitations(documentId);
      setCited((c) => new Set(c).add(index));
      addNotification({ type: "success", title: t("cowriter.card.sources.cited") });
      void reportChecklistAction({ action: "citation_inserted", documentId, verified: true });
    } catch {
      addNotification({ type: "error", title: t("cowriter.card.sources.cite_failed") });
    } finally {
      setBusy(null);
    }
  };
  return (
    <Card title={t("cowriter.card.sources.title")} meta={r.query ? `· “${r.query}”` : undefined}>
      {r.papers.length === 0 ? (
        <p className="cw-card__empty">
          {t("cowriter.card.sources.empty")} {t("cowriter.card.sources.empty_hint")}
        </p>
      ) : (
        <ul className="cw-card__rows">
          {r.shownPapers.map((p, i) => (
            <li key={i} className="cw-paper">
              <span className="cw-card__primary">
                {p.url ? <SafeExternalLink href={p.url}>{p.title}</SafeExternalLink> : p.title}
                {p.isRetracted && <span className="cw-tag cw-tag--bad">{t("cowriter.card.sources.retracted")}</span>}
                {p.preprint && <span className="cw-tag">{t("cowriter.card.sources.preprint")}</span>}
                {p.isOpenAccess && <span className="cw-tag">{t("cowriter.card.sources.oa")}</span>}
              </span>
              <span className="cw-card__secondary">{[authorsLine(t, p.authors), p.year, p.container].filter(Boolean).join(" · ")}</span>
              {!p.isRetracted && (
                <span className="cw-card__actions">
                  <button
                    type="button"
                    className="cw-card__action"
                    disabled={!documentId || busy !== null || cited.has(i)}
                    title={documentId ? undefined : t("cowriter.card.sources.cite_needs_document")}
                    onClick={() => void cite(p, i)}
                  >
                    {cited.has(i) ? t("cowriter.card.sources.cited_short") : t("cowriter.card.sources.cite")}
                  </button>
                </span>
              )}
            </li>
          ))}
        </ul>
      )}
      <More n={r.more} keyName="cowriter.card.sources.more" />
    </Card>
  );
}

function GrammarCard({ r }: { r: Extract<CardRecord, { card: "grammar" }> }) {
  const t = useT();
  const editor = useEditorStore((s) => s.editorInstance);
  const openDocumentId = useEditorStore((s) => s.documentId);
  const userId = authStore((s) => s.user?.id ?? null);
  const [state, setState] = useState<"idle" | "applied" | "refused">("idle");
  const offered =
    !!r.source &&
    !!editor &&
    r.source.documentId === openDocumentId &&
    (r.source.ownerId === undefined || r.source.ownerId === userId) &&
    r.issues.some((i) => i.replacements.length > 0);
  const fixAll = () => {
    if (!editor || state === "applied") return;
    const batchId = `grammar_chat_${randomUuid()}`;
    const result = buildFixAllBatch(editor, r, batchId);
    if (!result.ok) {
      setState("refused");
      return;
    }
    result.batch.summary = t("cowriter.card.grammar.batch_summary", { n: result.batch.edits!.length });
    if (openDocumentId) result.batch.documentId = openDocumentId;
    editor.commands.addCowriterEditBatch(result.batch);
    editor.commands.acceptCowriterBatchEdits(batchId);
    setState("applied");
  };
  const counts = r.errors > 0 || r.warnings > 0 ? ` (${r.errors}E · ${r.warnings}W)` : "";
  return (
    <Card title={counted(t, "cowriter.card.grammar.title", r.total) + counts}>
      <ul className="cw-card__rows">
        {r.shownIssues.map((issue, i) => (
          <li key={i}>
            <span className="cw-card__primary">{issue.message || issue.rule}</span>
            {issue.replacements[0] && <span className="cw-card__secondary">→ {issue.replacements[0]}</span>}
          </li>
        ))}
      </ul>
      <More n={r.more} />
      {offered && (
        <div className="cw-card__actions">
          <button type="button" className="cw-card__action cw-card__action--primary" onClick={fixAll} disabled={state === "applied"}>
            {t("grammar.fix_all")}
          </button>
          {state === "refused" && <span className="cw-card__note">{t("cowriter.card.grammar.stale")}</span>}
        </div>
      )}
    </Card>
  );
}

function Bar({ ratio, tone }: { ratio: number; tone: string }) {
  return (
    <div className="cw-bar" aria-hidden>
      <div className={`cw-bar__fill cw-tone--${tone}`} style={{ width: `${Math.round(ratio * 100)}%` }} />
    </div>
  );
}

const STYLE_NAMES: Record<string, string> = {
  apa7: "APA 7",
  mla9: "MLA 9",
  chicago_ad: "Chicago 17 (author–date)",
  chicago_notes: "Chicago 17 (notes)",
  ieee: "IEEE",
  vancouver: "Vancouver",
  harvard: "Harvard",
};

const RUN_STATUS: Record<string, string> = { queued: "queued", pending: "queued", running: "running", completed: "ready", succeeded: "ready", failed: "failed" };

export function RecordCard({ r, tool }: { r: CardRecord; tool: string }) {
  const t = useT();
  switch (r.card) {
    case "answer":
      return (
        <Card title={t(r.origin === "web" ? "cowriter.card.answer.web" : "cowriter.card.answer.library")} meta={`· ${counted(t, "cowriter.card.noun.source", r.total)}`}>
          <Markdown text={r.answer} />
          {r.total === 0 && <p className="cw-card__note">{t("cowriter.card.answer.no_sources")}</p>}
          <ul className="cw-card__rows">
            {r.citations.slice(0, 5).map((c, i) => (
              <li key={i}>
                {c.origin === "library" ? (
                  <span className="cw-card__primary">
                    [{c.marker}]{" "}
                    {c.sourceId ? (
                      <Link to={`/library/source/${c.sourceId}${c.page !== undefined ? `?page=${c.page}` : ""}`}>{c.sourceTitle}</Link>
                    ) : (
                      c.sourceTitle
                    )}
                    {c.page !== undefined && ` · ${c.pageEnd !== undefined ? `pp. ${c.page}–${c.pageEnd}` : `p. ${c.page}`}`}
                    {c.isNote && <span className="cw-tag">{t("cowriter.card.answer.note")}</span>}
                  </span>
                ) : (
                  <span className="cw-card__primary">
                    [{c.marker}] {c.url ? <SafeExternalLink href={c.url}>{c.title}</SafeExternalLink> : c.title}
                  </span>
                )}
                {c.snippet && <span className="cw-card__secondary">{c.snippet}</span>}
              </li>
            ))}
          </ul>
          <More n={r.citations.length - 5} />
        </Card>
      );
    case "text": {
      const title = TEXT_TITLES[tool] ? t(`cowriter.card.text.${TEXT_TITLES[tool]}`) : toolTitle(tool);
      return (
        <Card title={r.heading ?? title} meta={`· ${counted(t, `cowriter.card.noun.${r.size.unit === "lines" ? "line" : r.size.unit === "chars" ? "char" : "word"}`, r.size.n)}`}>
          <p className="cw-card__body">{r.body}</p>
          {r.noteCount !== undefined && <p className="cw-card__note">{counted(t, "cowriter.card.text.notes", r.noteCount)}</p>}
          <CopyButton text={r.full} />
        </Card>
      );
    }
    case "list":
      return <ListCard r={r} />;
    case "findings": {
      const title = t(`cowriter.card.findings.title.${r.tool}`);
      const empty = r.total === 0 && !r.summary;
      return (
        <Card title={title} meta={`· ${counted(t, r.graded ? "cowriter.card.noun.issue" : "cowriter.card.noun.item", r.total)}${r.qualifier ? ` · ${r.qualifier}` : ""}`}>
          {r.summary && <p className="cw-card__body">{r.summary}</p>}
          {empty &&
            (CHECKER_TOOLS.has(r.tool) ? (
              <p className="cw-card__empty">{t("cowriter.card.findings.nothing_flagged")}</p>
            ) : (
              <p className="cw-card__empty">
                {t("cowriter.card.findings.nothing_back")} {t("cowriter.card.findings.nothing_back_hint")}
              </p>
            ))}
          <ul className="cw-card__rows">
            {r.findings.map((f, i) => (
              <li key={i} className={f.severity ? `cw-sev--${f.severity}` : undefined}>
                <span className="cw-card__primary">{f.note}</span>
                {f.span && <span className="cw-card__secondary">“{f.span}”</span>}
              </li>
            ))}
          </ul>
          <More n={r.more} />
        </Card>
      );
    }
    case "metrics":
      return <MetricsCard r={r} />;
    case "diff": {
      if (r.note) return <Card title={t("cowriter.card.diff.title")}>{<p className="cw-card__note">{r.note}</p>}</Card>;
      const none = r.added === 0 && r.removed === 0;
      const meta = none
        ? `· ${t("cowriter.card.diff.no_changes")}${r.unchanged ? ` · ${counted(t, "cowriter.card.diff.identical", r.unchanged)}` : ""}`
        : `+${r.added} −${r.removed} ${t("cowriter.card.diff.lines")}${r.unchanged !== undefined ? ` · ${t("cowriter.card.diff.unchanged", { n: r.unchanged })}` : ""}`;
      return (
        <Card title={t("cowriter.card.diff.title")} meta={meta}>
          {r.baselineLabel && <p className="cw-card__secondary">{r.baselineLabel}</p>}
          <ul className="cw-card__diff">
            {r.lines.map((l, i) => (
              <li key={i} className={l.type === "add" ? "cw-diff--add" : "cw-diff--remove"}>
                {l.type === "add" ? "+" : "−"} {l.line || t("cowriter.card.diff.blank_line")}
              </li>
            ))}
          </ul>
          {r.moreLines > 0 && <p className="cw-card__more">{counted(t, "cowriter.card.diff.more", r.moreLines)}</p>}
          {r.truncated && <p className="cw-card__note">{t("cowriter.card.diff.partial")}</p>}
        </Card>
      );
    }
    case "graph":
      return <GraphCard r={r} />;
    case "job": {
      const status = r.statusKey ? t(`cowriter.card.job.${r.statusKey}`) : r.status;
      if (r.scan) {
        const headline = r.scan.similarity !== undefined ? t("cowriter.card.job.similar", { n: r.scan.similarity }) : t("cowriter.card.job.unique", { n: r.scan.uniqueness ?? 0 });
        return (
          <Card title={t("cowriter.card.job.plagiarism")} meta={`· ${headline} · ${counted(t, "cowriter.card.noun.match", r.scan.matchCount)}`}>
            <ul className="cw-card__rows">
              {r.scan.matches.map((m, i) => (
                <li key={i}>
                  <span className="cw-card__primary">{m.text}</span>
                  <span className="cw-card__secondary">{[m.host, m.similarity !== undefined ? `${Math.round(m.similarity)}%` : undefined].filter(Boolean).join(" · ")}</span>
                </li>
              ))}
            </ul>
            {r.scan.note && <p className="cw-card__note">{r.scan.note}</p>}
          </Card>
        );
      }
      return (
        <Card title={t("cowriter.card.job.background")} meta={`· ${status}`}>
          {r.statusKey === "finished" && <p className="cw-card__note">{t("cowriter.card.job.no_result")}</p>}
          {r.message && <p className="cw-card__note">{r.message}</p>}
          {r.timedOut && <p className="cw-card__note">{t("cowriter.card.job.timed_out")}</p>}
        </Card>
      );
    }
    case "mutation":
      if (r.variant === "citation") {
        return (
          <Card title={t(r.reused ? "cowriter.card.mutation.citation_reused" : "cowriter.card.mutation.citation_created")} meta={r.reused ? `· ${t("cowriter.card.mutation.reused")}` : undefined}>
            {r.inText && <p className="cw-card__primary">{r.inText}</p>}
            {r.bibliography && <p className="cw-card__secondary">{r.bibliography}</p>}
          </Card>
        );
      }
      if (r.variant === "relation") {
        return (
          <Card title={t(r.created ? "cowriter.card.mutation.link_created" : "cowriter.card.mutation.link_existed")} meta={r.created ? undefined : `· ${t("cowriter.card.mutation.nothing_changed")}`}>
            <p className="cw-card__body">
              {r.from.kind && <span className="cw-tag">{r.from.kind}</span>} {r.from.label} → <em>{r.relationType}</em> → {r.to.kind && <span className="cw-tag">{r.to.kind}</span>} {r.to.label}
            </p>
          </Card>
        );
      }
      return (
        <Card title={t("cowriter.card.mutation.style", { name: r.styleKey ? STYLE_NAMES[r.styleKey]! : r.style })}>
          <p className="cw-card__note">{r.count === 0 ? t("cowriter.card.mutation.style_no_citations") : counted(t, "cowriter.card.mutation.reformatted", r.count)}</p>
        </Card>
      );
    case "artifact":
      return (
        <Card title={r.title} meta={r.wordCount !== undefined ? `· ${t("cowriter.card.artifact.new_document", { n: r.wordCount })}` : undefined}>
          {r.machine && (
            <span className="cw-tag" title={t("cowriter.card.artifact.ai_written_hint")}>
              {t("cowriter.card.artifact.ai_written")}
            </span>
          )}
          {r.documentId && (
            <Link className="cw-card__action" to={`/documents/${r.documentId}`}>
              {t("cowriter.card.artifact.open")}
            </Link>
          )}
        </Card>
      );
    case "grammar":
      return <GrammarCard r={r} />;
    case "translation":
      return (
        <Card
          title={t("cowriter.card.text.translation")}
          meta={r.sourceLanguage || r.targetLanguage ? `· ${r.sourceLanguage ?? "auto"} → ${r.targetLanguage ?? "?"}` : undefined}
        >
          {r.cached && <span className="cw-tag">{t("cowriter.card.translation.cached")}</span>}
          <p className="cw-card__body">{r.translation}</p>
          {r.alternatives.length > 0 && <p className="cw-card__secondary">{t("cowriter.card.translation.alt", { list: r.alternatives.join(" · ") })}</p>}
        </Card>
      );
    case "aiLikelihood":
      return (
        <Card title={t("cowriter.card.ai.title")} meta={`· ${Math.round(r.probability * 100)}% · ${t(`cowriter.card.ai.${r.level}`)}`}>
          <Bar ratio={r.probability} tone={r.level === "high" ? "bad" : r.level === "medium" ? "warning" : "good"} />
        </Card>
      );
    case "plagiarism":
      return (
        <Card title={t("cowriter.card.plagiarism.title")} meta={`· ${t("cowriter.card.job.similar", { n: r.similarity })}${r.queued ? ` · ${t("cowriter.card.plagiarism.queued")}` : ""}`}>
          <Bar ratio={r.similarity / 100} tone={r.similarity >= 25 ? "warning" : "good"} />
          {r.message && <p className="cw-card__note">{r.message}</p>}
        </Card>
      );
    case "templates":
      return (
        <Card title={t("cowriter.card.templates.title", { n: r.count })}>
          <ul className="cw-card__rows">
            {r.templates.map((tpl, i) => (
              <li key={i}>
                <span className="cw-card__primary">{tpl.untitled ? t("cowriter.card.untitled") : tpl.title}</span>
                {tpl.category && <span className="cw-card__secondary">{tpl.category}</span>}
              </li>
            ))}
          </ul>
          <More n={r.more} />
        </Card>
      );
    case "sources":
      return <SourcesCard r={r} />;
    case "webAnswer":
      return (
        <Card title={t("cowriter.card.answer.web")} meta={`· ${counted(t, "cowriter.card.noun.source", r.citations.length)}`}>
          <Markdown text={r.answer} />
          <ol className="cw-card__rows">
            {r.citations.map((c) => (
              <li key={c.marker}>
                <span className="cw-card__primary">
                  [{c.marker}] <SafeExternalLink href={c.url}>{c.title}</SafeExternalLink>
                </span>
              </li>
            ))}
          </ol>
        </Card>
      );
    case "researchRun": {
      if (r.status === "awaiting_confirmation" && r.query) {
        return (
          <Card title={t("cowriter.card.research.confirm_title")}>
            <p className="cw-card__body">{r.query}</p>
            <p className="cw-card__note">{t("cowriter.card.research.uses")}</p>
            {/* Starting a research run belongs to the research tools, which are not available yet. */}
            <button type="button" className="cw-card__action" disabled title={t("cowriter.card.research.run_unavailable")}>
              {t("cowriter.card.research.run")}
            </button>
            <p className="cw-card__note">{t("cowriter.card.research.run_unavailable")}</p>
          </Card>
        );
      }
      const key = RUN_STATUS[r.status];
      return (
        <Card title={t("cowriter.card.research.title")} meta={`· ${key ? t(`cowriter.card.research.status.${key}`) : r.status}`}>
          {r.query && <p className="cw-card__body">{r.query}</p>}
          {(key === "queued" || key === "running") && <p className="cw-card__note">{t("cowriter.card.research.takes_minutes")}</p>}
          {r.message && <p className="cw-card__note">{r.message}</p>}
          {r.documentId && (
            <Link className="cw-card__action" to={`/documents/${r.documentId}`}>
              {t("cowriter.card.research.open_report")}
            </Link>
          )}
        </Card>
      );
    }
    case "rewrite":
      return (
        <Card
          title={t(r.humanized ? "cowriter.card.rewrite.humanized" : "cowriter.card.rewrite.paraphrased")}
          meta={[r.label, r.changes !== undefined ? counted(t, "cowriter.card.rewrite.changes", r.changes) : undefined].filter(Boolean).map((s) => `· ${s}`).join(" ")}
        >
          <p className="cw-card__body">{r.rewritten}</p>
          <CopyButton text={r.full} />
        </Card>
      );
  }
}

export function ToolCards({ items }: { items: EventDisplay[] }) {
  if (items.length === 0) return null;
  return (
    <div className="cw-cards">
      {items.map((item) =>
        item.view.card === "status" ? <StatusLine key={item.callId} view={item.view} /> : <RecordCard key={item.callId} r={item.view} tool={item.tool} />,
      )}
    </div>
  );
}
