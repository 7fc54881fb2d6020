// Tool results as display records: one parser per card, each turning the tool's
// untyped `data` into what its card shows (already capped and counted), or null when
// the data is not what the card needs. The card renderers only lay these out.
import { bool, cap, capped, int, isRecord, num, records, safeId, shown, str, strings, webUrl, type Json } from "./parse.ts";
import { OWN_CARDS, TEXT_FIELDS, TOOL_KINDS, type CardKind, type OwnCard } from "./registry.ts";

const ROWS = 6;

// ---- answer ---------------------------------------------------------------------------

export interface LibraryCitation {
  origin: "library";
  marker: number;
  sourceTitle: string;
  page?: number;
  pageEnd?: number;
  snippet?: string;
  sourceId?: string;
  isNote: boolean;
}

export interface WebCitation {
  origin: "web";
  marker: number;
  title: string;
  snippet?: string;
  url?: string;
}

export interface AnswerRecord {
  card: "answer";
  origin: "library" | "web";
  answer: string;
  citations: Array<LibraryCitation | WebCitation>;
  total: number;
}

function marker(value: Json): number | undefined {
  const n = int(value);
  return n !== undefined && n >= 1 ? n : undefined;
}

function libraryCitation(c: Record<string, unknown>): LibraryCitation | null {
  const m = marker(c.marker);
  const sourceTitle = str(c.sourceTitle);
  if (m === undefined || !sourceTitle) return null;
  const page = int(c.page);
  const pageEnd = int(c.pageEnd);
  return {
    origin: "library",
    marker: m,
    sourceTitle,
    page,
    pageEnd: page !== undefined && pageEnd !== undefined && pageEnd > page ? pageEnd : undefined,
    snippet: capped(c.snippet, 200),
    sourceId: safeId(c.sourceId, 64),
    isNote: bool(c.isNote) === true,
  };
}

function webCitation(c: Record<string, unknown>): WebCitation | null {
  const m = marker(c.marker);
  const title = str(c.title);
  if (m === undefined || !title) return null;
  return { origin: "web", marker: m, title, snippet: capped(c.snippet, 200), url: webUrl(c.url) };
}

export function parseAnswer(tool: string, data: Json): AnswerRecord | null {
  if (!isRecord(data)) return null;
  const answer = str(data.answer);
  if (!answer) return null;
  const origin = tool === "web_search" ? "web" : "library";
  const read: (c: Record<string, unknown>) => LibraryCitation | WebCitation | null = origin === "web" ? webCitation : libraryCitation;
  const citations = records(data.citations)
    .map(read)
    .filter((c): c is LibraryCitation | WebCitation => c !== null);
  return { card: "answer", origin, answer: cap(answer, 900), citations, total: citations.length };
}

// ---- text -----------------------------------------------------------------------------

export interface TextRecord {
  card: "text";
  tool: string;
  heading?: string;
  body: string;
  /** The whole text, for copying. */
  full: string;
  noteCount?: number;
  size: { n: number; unit: "lines" | "chars" | "words" };
}

const CJK_OR_HANGUL = /[\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uac00-\ud7af\uf900-\ufaff]/u;

export function textSize(text: string, hasFormat: boolean): TextRecord["size"] {
  if (hasFormat) return { n: text.split("\n").length, unit: "lines" };
  const visible = [...text].filter((ch) => ch.trim() !== "");
  const cjk = visible.filter((ch) => CJK_OR_HANGUL.test(ch)).length;
  if (visible.length > 0 && cjk / visible.length >= 0.2) return { n: visible.length, unit: "chars" };
  return { n: text.split(/\s+/).filter(Boolean).length, unit: "words" };
}

export function parseText(tool: string, data: Json): TextRecord | null {
  if (!isRecord(data)) return null;
  const field = TEXT_FIELDS[tool];
  const text = field ? str(data[field]) : undefined;
  if (!text) return null;
  const section = str(data.section);
  return {
    card: "text",
    tool,
    heading: section && section !== text ? section : undefined,
    body: cap(text, 900),
    full: text,
    noteCount: int(data.noteCount),
    size: textSize(text, data.format !== undefined),
  };
}

// ---- list -----------------------------------------------------------------------------

export interface ListRow {
  primary: string;
  secondary?: string;
  hint?: string;
  /** A row part that the renderer words: a relative time, a count, a status. */
  parts?: Record<string, string | number | undefined>;
}

export interface ListRecord {
  card: "list";
  tool: string;
  rows: ListRow[];
  more: number;
  count: number;
  query?: string;
  note?: string;
  /** search_doc: the server stopped at its first 20 matches. */
  truncated?: boolean;
  /** cite_paragraph: claims past the three searched per call. */
  unsearched?: number;
}

const SOURCE_STATUS: Record<string, string> = {
  pending: "queued",
  processing: "indexing",
  unindexed: "not_indexed",
  failed: "failed",
};

function listRows(tool: string, data: Record<string, unknown>): ListRow[] | null {
  switch (tool) {
    case "list_documents":
      return records(data.documents).map((d) => ({
        primary: capped(d.title, 120) ?? "",
        parts: {
          ...(int(d.wordCount ?? d.words) !== undefined ? { words: int(d.wordCount ?? d.words)! } : {}),
          ...(str(d.updatedAt) ? { updatedAt: str(d.updatedAt)! } : {}),
          ...(str(d.origin) === "machine" ? { machine: 1 } : {}),
        },
      }));
    case "list_sources":
      return records(data.sources).map((s) => {
        const authors = Array.isArray(s.authors) ? strings(s.authors).join(", ") : str(s.authors);
        const year = int(s.year);
        const status = SOURCE_STATUS[str(s.status) ?? ""];
        const pages = int(s.pageCount);
        return {
          primary: capped(s.title, 120) ?? "",
          secondary: [authors ? cap(authors, 120) : undefined, year].filter((x) => x !== undefined).join(" · ") || undefined,
          parts: status ? { status } : { ...(str(s.kind) ? { kind: str(s.kind)! } : {}), ...(pages !== undefined ? { pages } : {}) },
        };
      });
    case "search_knowledge_base":
      return records(data.passages)
        .filter((p) => str(p.text))
        .map((p) => ({
          primary: capped(p.text, 240)!,
          secondary: [str(p.sourceTitle), int(p.page) !== undefined ? `p. ${int(p.page)}` : undefined].filter(Boolean).join(" · ") || undefined,
          parts: bool(p.isNote) ? { note: 1 } : {},
        }));
    case "search_help":
      return records(data.passages)
        .filter((p) => str(p.text))
        .map((p) => ({
          primary: capped(p.text, 240)!,
          secondary: [str(p.slug ?? p.articleSlug), str(p.section)].filter(Boolean).join(" · ") || undefined,
          parts: str(p.availability) === "plan_gated" ? { gated: str(p.plan) ?? "" } : {},
        }));
    case "recall_memory":
      return records(data.snippets)
        .filter((s) => str(s.snippet))
        .map((s) => ({
          primary: capped(s.snippet, 240)!,
          secondary: capped(s.sessionTitle, 120),
          parts: { untitled: str(s.sessionTitle) ? 0 : 1, ...(str(s.createdAt ?? s.at) ? { updatedAt: str(s.createdAt ?? s.at)! } : {}) },
        }));
    case "search_doc":
      return records(data.matches)
        .filter((m) => int(m.from) !== undefined && int(m.to) !== undefined)
        .map((m) => ({ primary: `${int(m.from)}–${int(m.to)}`, secondary: capped(m.text ?? m.snippet, 120) }));
    case "knowledge_graph_updater":
      return records(data.suggestions)
        .filter((s) => str(s.label))
        .map((s) => ({ primary: capped(s.label, 120)!, secondary: str(s.type), parts: int(s.sharedLinks) !== undefined ? { shared: int(s.sharedLinks)! } : {} }));
    case "suggest_synonyms":
      return records(data.suggestions)
        .filter((s) => str(s.word))
        .map((s) => {
          const confidence = num(s.confidence);
          return {
            primary: capped(s.word, 120)!,
            secondary: [str(s.nuance), str(s.gloss)].filter(Boolean).join(" · ") || undefined,
            hint:
              [str(s.register), confidence !== undefined && confidence >= 0 && confidence <= 1 ? `${Math.round(confidence * 100)}%` : undefined]
                .filter(Boolean)
                .join(" · ") || undefined,
          };
        });
    case "cite_paragraph":
      return records(data.suggestions)
        .filter((s) => str(s.claim ?? s.text))
        .map((s) => {
          const candidates = records(s.candidates);
          const first = candidates[0];
          const firstTitle = first ? str(first.title) : undefined;
          return {
            primary: capped(s.claim ?? s.text, 240)!,
            secondary: firstTitle ? cap(`${firstTitle}${int(first!.year) !== undefined ? ` (${int(first!.year)})` : ""}`, 120) : undefined,
            parts: { candidates: candidates.length },
          };
        });
    default:
      return null;
  }
}

const LIST_ITEMS: Record<string, string> = {
  list_documents: "documents",
  list_sources: "sources",
  search_knowledge_base: "passages",
  search_help: "passages",
  recall_memory: "snippets",
  search_doc: "matches",
  knowledge_graph_updater: "suggestions",
  suggest_synonyms: "suggestions",
  cite_paragraph: "suggestions",
};

export function parseList(tool: string, data: Json): ListRecord | null {
  if (!isRecord(data) || !LIST_ITEMS[tool] || !Array.isArray(data[LIST_ITEMS[tool]!])) return null;
  const all = listRows(tool, data);
  if (!all) return null;
  const { items, more } = shown(all, ROWS);
  const declared = tool === "list_sources" ? (int(data.total) ?? int(data.count)) : tool === "cite_paragraph" ? int(data.claimsAnalyzed) : undefined;
  const record: ListRecord = { card: "list", tool, rows: items, more, count: declared ?? all.length, query: str(data.query) };
  const message = str(data.message);
  if (message) record.note = cap(message, 240);
  if (tool === "search_doc" && data.truncated === true) record.truncated = true;
  if (tool === "cite_paragraph" && !message) {
    const unsearched = int(data.unsearchedClaims);
    if (unsearched !== undefined && unsearched > 0) record.unsearched = unsearched;
  }
  return record;
}

// ---- findings -------------------------------------------------------------------------

export interface Finding {
  kind: string;
  note: string;
  span?: string;
  severity?: "low" | "med" | "high";
}

export interface FindingsRecord {
  card: "findings";
  tool: string;
  findings: Finding[];
  more: number;
  total: number;
  graded: boolean;
  summary?: string;
  qualifier?: string;
}

const SEVERITIES = ["low", "med", "high"] as const;
export const CHECKER_TOOLS = new Set([
  "bias_detector",
  "citation_gap_analysis",
  "compliance_check",
  "cross_reference_validator",
  "semantic_drift_monitor",
  "formatting_enforcer",
]);

export function parseFindings(tool: string, data: Json): FindingsRecord | null {
  if (!isRecord(data) || !Array.isArray(data.findings)) return null;
  const all: Finding[] = records(data.findings)
    .filter((f) => str(f.note))
    .map((f) => {
      const severity = SEVERITIES.find((s) => s === str(f.severity));
      return { kind: str(f.kind) ?? "finding", note: cap(str(f.note)!, 400), span: capped(f.span, 120), severity };
    });
  const { items, more } = shown(all, ROWS);
  return {
    card: "findings",
    tool,
    findings: items,
    more,
    total: all.length,
    graded: all.some((f) => f.severity !== undefined),
    summary: capped(data.summary, 400),
    qualifier: str(data.persona) ?? str(data.styleGuide),
  };
}

// ---- metrics ----------------------------------------------------------------------------

export type Tone = "good" | "warning" | "bad" | "neutral";

export interface MetricRow {
  /** A catalogue key, or a raw label when `raw` is set. */
  label: string;
  raw?: boolean;
  value: string;
  /** The value is a catalogue key. */
  valueKey?: boolean;
  tone?: Tone;
}

export interface MetricsRecord {
  card: "metrics";
  tool: string;
  rows: MetricRow[];
  details: MetricRow[];
  notes: Array<{ key: string; params?: Record<string, string | number> } | { text: string }>;
  empty?: { key: string } | { text: string };
}

/** Integers as they are, other numbers with one decimal. */
export function figure(n: number): string {
  return Number.isInteger(n) ? String(n) : n.toFixed(1);
}

function readability(data: Record<string, unknown>): MetricsRecord | null {
  const metrics = data.metrics;
  if (!isRecord(metrics)) return null;
  const words = num(metrics.words);
  const out: MetricsRecord = { card: "metrics", tool: "readability_score_analyzer", rows: [], details: [], notes: [] };
  if (data.applicable === false || metrics.applicable === false || words === 0) {
    out.rows.push({ label: "cowriter.card.metrics.readability_indices", value: "cowriter.card.metrics.not_applicable", valueKey: true, tone: "warning" });
    const reason = str(data.reason ?? metrics.reason);
    out.notes.push(reason ? { text: cap(reason, 240) } : { key: "cowriter.card.metrics.latin_only" });
    return out;
  }
  const flesch = num(metrics.fleschReadingEase ?? metrics.flesch);
  if (flesch !== undefined) {
    out.rows.push({ label: "cowriter.card.metrics.flesch", value: figure(flesch), tone: flesch >= 60 ? "good" : flesch >= 30 ? "warning" : "bad" });
  }
  const grade = num(metrics.fleschKincaidGrade ?? metrics.fleschKincaid);
  if (grade !== undefined) out.rows.push({ label: "cowriter.card.metrics.fk_grade", value: figure(grade) });
  const fog = num(metrics.gunningFog);
  if (fog !== undefined) out.rows.push({ label: "cowriter.card.metrics.fog_grade", value: figure(fog) });
  const detail: Array<[string, Json]> = [
    ["cowriter.card.metrics.words", metrics.words],
    ["cowriter.card.metrics.sentences", metrics.sentences],
    ["cowriter.card.metrics.avg_sentence", metrics.avgSentenceLength],
    ["cowriter.card.metrics.avg_word", metrics.avgWordLength],
    ["cowriter.card.metrics.complex_words", metrics.complexWords],
  ];
  for (const [label, value] of detail) {
    const n = num(value);
    if (n !== undefined) out.details.push({ label, value: figure(n) });
  }
  const interpretation = str(data.interpretation ?? metrics.interpretation);
  if (interpretation) out.notes.push({ key: "cowriter.card.metrics.reads_as", params: { interpretation: cap(interpretation, 120) } });
  return out;
}

function glossary(data: Record<string, unknown>): MetricsRecord | null {
  if (!Array.isArray(data.present) && !Array.isArray(data.absent)) return null;
  const present = strings(data.present);
  const absent = strings(data.absent);
  const total = present.length + absent.length;
  const out: MetricsRecord = { card: "metrics", tool: "glossary_sync", rows: [], details: [], notes: [] };
  if (total === 0) {
    const message = str(data.message);
    out.empty = message ? { text: cap(message, 240) } : int(data.glossarySize) === 0 ? { key: "cowriter.card.metrics.glossary_empty" } : { key: "cowriter.card.metrics.glossary_none" };
    return out;
  }
  const given = num(data.coverage);
  const coverage = given !== undefined && given >= 0 && given <= 1 ? given : present.length / total;
  out.rows.push({ label: "cowriter.card.metrics.coverage", value: `${Math.round(coverage * 100)}%`, tone: coverage >= 0.8 ? "good" : coverage >= 0.5 ? "warning" : "bad" });
  out.rows.push({ label: "cowriter.card.metrics.terms_used", value: `${present.length} / ${total}` });
  for (const term of absent.slice(0, ROWS)) out.details.push({ label: cap(term, 60), raw: true, value: "cowriter.card.metrics.not_used", valueKey: true, tone: "warning" });
  const size = int(data.glossarySize);
  if (data.truncated === true || (size !== undefined && size > total)) out.notes.push({ key: "cowriter.card.metrics.glossary_partial", params: { checked: total, size: size ?? total } });
  return out;
}

function integrity(data: Record<string, unknown>): MetricsRecord | null {
  if (!Array.isArray(data.results)) return null;
  const results = records(data.results).filter((r) => str(r.id) && str(r.status));
  const out: MetricsRecord = { card: "metrics", tool: "source_integrity_check", rows: [], details: [], notes: [] };
  if (results.length === 0) {
    out.empty = { key: "cowriter.card.metrics.integrity_nothing" };
    return out;
  }
  const count = (status: string) => results.filter((r) => str(r.status) === status).length;
  const alive = count("alive");
  out.rows.push({ label: "cowriter.card.metrics.alive", value: `${alive} / ${results.length}`, tone: alive === results.length ? "good" : "warning" });
  out.rows.push({ label: "cowriter.card.metrics.dead", value: String(count("dead")), tone: count("dead") > 0 ? "bad" : "neutral" });
  out.rows.push({ label: "cowriter.card.metrics.unreachable", value: String(count("unreachable")) });
  for (const r of results.slice(0, ROWS)) out.details.push({ label: cap(str(r.id)!, 80), raw: true, value: cap(str(r.status)!, 24) });
  if (results.length >= 12) out.notes.push({ key: "cowriter.card.metrics.integrity_first12" });
  if (count("unreachable") > 0) out.notes.push({ key: "cowriter.card.metrics.integrity_unreachable" });
  return out;
}

export function parseMetrics(tool: string, data: Json): MetricsRecord | null {
  if (!isRecord(data)) return null;
  if (tool === "readability_score_analyzer") return readability(data);
  if (tool === "glossary_sync") return glossary(data);
  if (tool === "source_integrity_check") return integrity(data);
  return null;
}

// ---- diff -------------------------------------------------------------------------------

export interface DiffRecord {
  card: "diff";
  note?: string;
  added: number;
  removed: number;
  unchanged?: number;
  lines: Array<{ type: "add" | "remove"; line: string }>;
  moreLines: number;
  truncated: boolean;
  baselineLabel?: string;
}

export function parseDiff(data: Json): DiffRecord | null {
  if (!isRecord(data)) return null;
  const note = capped(data.note, 400);
  if (str(data.status) === "no_baseline" && note) return { card: "diff", note, added: 0, removed: 0, lines: [], moreLines: 0, truncated: false };
  const added = int(data.added);
  const removed = int(data.removed);
  if (added === undefined || removed === undefined || added < 0 || removed < 0) return null;
  if (data.unchanged === undefined && data.truncated === undefined && data.changes === undefined) return null;
  const changes = records(data.changes)
    .filter((c) => c.type === "add" || c.type === "remove")
    .map((c) => ({ type: c.type as "add" | "remove", line: typeof c.line === "string" ? cap(c.line, 140) : "" }));
  const { items, more } = shown(changes, ROWS);
  const unchanged = int(data.unchanged);
  return {
    card: "diff",
    added,
    removed,
    unchanged: unchanged !== undefined && unchanged >= 0 ? unchanged : undefined,
    lines: items,
    moreLines: more,
    truncated: data.truncated === true,
    baselineLabel: capped(data.baselineLabel, 400),
  };
}

// ---- graph -------------------------------------------------------------------------------

export type NodeType = "document" | "pdf" | "note" | "certificate" | "concept" | "other";

export interface GraphNode {
  id: string;
  label: string;
  type: NodeType;
}

export type GraphRecord =
  | { card: "graph"; view: "path"; nodes: GraphNode[]; head: GraphNode[]; tail: GraphNode[]; hidden: number }
  | {
      card: "graph";
      view: "neighbourhood";
      center?: GraphNode;
      nodeCount: number;
      links: number;
      depth?: number;
      message?: string;
      groups: Array<{ type: NodeType; items: Array<{ label: string; count: number }>; more: number }>;
    };

const PREFIX_TYPES: Record<string, NodeType> = { doc: "document", src: "pdf", note: "note", cert: "certificate", concept: "concept" };
const TYPE_NAMES: Record<string, NodeType> = { document: "document", pdf: "pdf", source: "pdf", note: "note", certificate: "certificate", concept: "concept" };
const TYPE_ORDER: NodeType[] = ["document", "pdf", "note", "certificate", "concept", "other"];

function graphNode(value: Json): GraphNode | null {
  if (!isRecord(value)) return null;
  const id = str(value.id);
  if (!id) return null;
  const given = str(value.type);
  const prefix = id.split(":")[0] ?? "";
  const type = (given ? TYPE_NAMES[given.toLowerCase()] : undefined) ?? PREFIX_TYPES[prefix] ?? "other";
  return { id, label: capped(value.label, 60) ?? "", type };
}

export function parseGraph(data: Json): GraphRecord | null {
  if (!isRecord(data)) return null;
  if (Array.isArray(data.path)) {
    const nodes = data.path.map(graphNode);
    if (nodes.some((n) => n === null)) return null;
    const path = nodes as GraphNode[];
    if (path.length > 7) return { card: "graph", view: "path", nodes: path, head: path.slice(0, 3), tail: path.slice(-3), hidden: path.length - 6 };
    return { card: "graph", view: "path", nodes: path, head: path, tail: [], hidden: 0 };
  }
  if (!Array.isArray(data.nodes)) return null;
  const nodes = data.nodes.map(graphNode).filter((n): n is GraphNode => n !== null);
  const pairs = new Set<string>();
  for (const e of records(data.edges)) {
    const a = str(e.source ?? e.from);
    const b = str(e.target ?? e.to);
    if (a && b && a !== b) pairs.add([a, b].sort().join("\u0000"));
  }
  const centerId = str(data.center) ?? (isRecord(data.center) ? str(data.center.id) : undefined);
  const center = centerId ? (nodes.find((n) => n.id === centerId) ?? graphNode(data.center) ?? { id: centerId, label: "", type: "other" }) : undefined;
  const depth = int(data.depth);
  const groups = TYPE_ORDER.map((type) => {
    const counts = new Map<string, number>();
    for (const n of nodes) if (n.type === type && n.id !== centerId) counts.set(n.label, (counts.get(n.label) ?? 0) + 1);
    const all = [...counts].map(([label, count]) => ({ label, count }));
    const { items, more } = shown(all, ROWS);
    return { type, items, more: all.slice(ROWS).reduce((sum, item) => sum + item.count, 0) || more };
  }).filter((g) => g.items.length > 0);
  return {
    card: "graph",
    view: "neighbourhood",
    center,
    nodeCount: centerId ? nodes.filter((n) => n.id !== centerId).length : nodes.length,
    links: pairs.size,
    depth: depth !== undefined && depth >= 1 ? depth : undefined,
    message: capped(data.message, 240),
    groups,
  };
}

// ---- job ---------------------------------------------------------------------------------

export interface JobRecord {
  card: "job";
  status: string;
  statusKey?: string;
  scan?: { similarity?: number; uniqueness?: number; matches: Array<{ text?: string; host?: string; similarity?: number }>; matchCount: number; provider?: string; note?: string };
  readable: boolean;
  message?: string;
  timedOut: boolean;
}

const JOB_STATUS: Record<string, string> = { completed: "finished", failed: "failed", timeout: "still_running" };

function host(value: Json): string | undefined {
  const url = webUrl(value);
  if (!url) return undefined;
  return new URL(url).hostname.replace(/^www\./, "");
}

export function parseJob(data: Json): JobRecord | null {
  if (!isRecord(data)) return null;
  const jobId = str(data.jobId);
  const status = str(data.status);
  if (!jobId || !status) return null;
  const result = isRecord(data.result) ? data.result : null;
  let scan: JobRecord["scan"];
  if (result) {
    const similarity = num(result.similarity);
    const uniqueness = num(result.uniqueness);
    if (similarity !== undefined || uniqueness !== undefined || Array.isArray(result.matches)) {
      const matches = records(result.matches).map((m) => ({ text: capped(m.text, 90), host: host(m.source), similarity: num(m.similarity) }));
      scan = {
        similarity: similarity !== undefined ? Math.round(Math.min(100, Math.max(0, similarity))) : undefined,
        uniqueness: uniqueness !== undefined ? Math.round(Math.min(100, Math.max(0, uniqueness))) : undefined,
        matches: matches.slice(0, 3),
        matchCount: matches.length,
        provider: capped(result.provider, 24),
        note: capped(result.note, 140),
      };
    }
  }
  const statusKey = JOB_STATUS[status];
  return {
    card: "job",
    status: statusKey ? status : cap(status, 24),
    statusKey,
    scan,
    readable: scan !== undefined,
    message: capped(data.message, 200),
    timedOut: status === "timeout",
  };
}

// ---- mutation ------------------------------------------------------------------------------

export type MutationRecord =
  | { card: "mutation"; variant: "citation"; reused: boolean; inText?: string; bibliography?: string }
  | {
      card: "mutation";
      variant: "relation";
      created: boolean;
      from: { kind?: string; label: string };
      to: { kind?: string; label: string };
      relationType?: string;
    }
  | { card: "mutation"; variant: "style"; styleKey?: string; style: string; count: number };

const STYLE_KEYS: Record<string, string> = {
  APA7: "apa7",
  MLA9: "mla9",
  Chicago17AuthorDate: "chicago_ad",
  Chicago17Notes: "chicago_notes",
  IEEE: "ieee",
  Vancouver: "vancouver",
  Harvard: "harvard",
};

function relationEnd(value: Json): { kind?: string; label: string } | null {
  if (!isRecord(value)) return null;
  const id = str(value.id);
  if (!id) return null;
  const kind = /^([a-z]{2,8}):/.exec(id)?.[1];
  return { kind, label: capped(value.label, 60) ?? cap(id, 60) };
}

export function parseMutation(data: Json): MutationRecord | null {
  if (!isRecord(data)) return null;
  if (str(data.citationId)) {
    return { card: "mutation", variant: "citation", reused: data.reused === true, inText: capped(data.inText, 80), bibliography: capped(data.bibliography, 240) };
  }
  if (typeof data.created === "boolean") {
    const from = relationEnd(data.from);
    const to = relationEnd(data.to);
    const relationType = str(data.relationType);
    if (from && to && relationType) return { card: "mutation", variant: "relation", created: data.created, from, to, relationType };
  }
  const style = str(data.style);
  const count = int(data.reformattedCount);
  if (style && count !== undefined && count >= 0) return { card: "mutation", variant: "style", styleKey: STYLE_KEYS[style], style: cap(style, 32), count };
  return null;
}

// ---- artifact ---------------------------------------------------------------------------------

export interface ArtifactRecord {
  card: "artifact";
  title: string;
  documentId?: string;
  wordCount?: number;
  machine: boolean;
}

export function parseArtifact(data: Json): ArtifactRecord | null {
  if (!isRecord(data)) return null;
  const title = str(data.title);
  if (!title || data.documentId === undefined) return null;
  return { card: "artifact", title: cap(title, 120), documentId: safeId(data.documentId, 128), wordCount: int(data.wordCount), machine: str(data.origin) === "machine" };
}

// ---- cards of their own -------------------------------------------------------------------------

export interface GrammarIssue {
  from?: number;
  to?: number;
  severity?: string;
  message: string;
  rule?: string;
  replacements: string[];
}

export interface GrammarRecord {
  card: "grammar";
  issues: GrammarIssue[];
  shownIssues: GrammarIssue[];
  more: number;
  total: number;
  errors: number;
  warnings: number;
  source?: { text: string; documentText: string; documentId?: string; ownerId?: string; documentRevision?: number };
}

export function parseGrammar(data: Json): GrammarRecord | null {
  if (!isRecord(data) || !Array.isArray(data.issues)) return null;
  const issues: GrammarIssue[] = records(data.issues).map((i) => ({
    from: int(i.from),
    to: int(i.to),
    severity: str(i.severity),
    message: capped(i.message, 200) ?? "",
    rule: str(i.rule),
    // Replacements keep their blanks: "a " -> "an " must not lose the space.
    replacements: Array.isArray(i.replacements) ? i.replacements.filter((r): r is string => typeof r === "string") : [],
  }));
  const summary = isRecord(data.summary) ? data.summary : {};
  const src = isRecord(data.source) ? data.source : null;
  const text = src && typeof src.text === "string" ? src.text : undefined;
  const documentText = src && typeof src.documentText === "string" ? src.documentText : undefined;
  const { items, more } = shown(issues, 5);
  return {
    card: "grammar",
    issues,
    shownIssues: items,
    more,
    total: int(summary.total) ?? issues.length,
    errors: int(summary.errors) ?? 0,
    warnings: int(summary.warnings) ?? 0,
    source:
      text !== undefined && documentText !== undefined
        ? { text, documentText, documentId: str(src!.documentId), ownerId: str(src!.ownerId), documentRevision: int(src!.documentRevision) }
        : undefined,
  };
}

export interface TranslationRecord {
  card: "translation";
  translation: string;
  sourceLanguage?: string;
  targetLanguage?: string;
  cached: boolean;
  alternatives: string[];
}

export function parseTranslation(data: Json): TranslationRecord | null {
  if (!isRecord(data)) return null;
  const translation = str(data.translation);
  if (!translation) return null;
  return {
    card: "translation",
    translation: cap(translation, 900),
    sourceLanguage: str(data.source_language),
    targetLanguage: str(data.target_language),
    cached: data.cached === true,
    alternatives: strings(data.alternatives).slice(0, 3).map((a) => cap(a, 120)),
  };
}

export interface ProbabilityRecord {
  card: "aiLikelihood";
  probability: number;
  level: "high" | "medium" | "low";
}

export function parseAiLikelihood(data: Json): ProbabilityRecord | null {
  if (!isRecord(data)) return null;
  const p = num(data.overallProbability);
  if (p === undefined) return null;
  const probability = Math.min(1, Math.max(0, p));
  return { card: "aiLikelihood", probability, level: probability >= 0.6 ? "high" : probability >= 0.3 ? "medium" : "low" };
}

export interface PlagiarismRecord {
  card: "plagiarism";
  similarity: number;
  queued: boolean;
  message?: string;
}

export function parsePlagiarism(data: Json): PlagiarismRecord | null {
  if (!isRecord(data)) return null;
  const similarity = num(data.similarity);
  if (similarity === undefined) return null;
  return { card: "plagiarism", similarity: Math.round(Math.min(100, Math.max(0, similarity))), queued: str(data.mode) === "scan", message: capped(data.message, 200) };
}

export interface TemplatesRecord {
  card: "templates";
  count: number;
  templates: Array<{ title: string; category?: string; untitled: boolean }>;
  more: number;
}

export function parseTemplates(data: Json): TemplatesRecord | null {
  if (!isRecord(data) || !Array.isArray(data.templates)) return null;
  const all = records(data.templates).map((tpl) => {
    const title = str(tpl.title) ?? str(tpl.slug);
    return { title: title ? cap(title, 120) : "", untitled: !title, category: str(tpl.category) };
  });
  const { items, more } = shown(all, ROWS);
  return { card: "templates", count: int(data.count) ?? all.length, templates: items, more };
}

export interface Paper {
  title: string;
  authors: string[];
  id?: string;
  year?: number;
  container?: string;
  doi?: string;
  url?: string;
  citationCount?: number;
  isRetracted: boolean;
  isOpenAccess?: boolean;
  preprint: boolean;
  source?: string;
}

export interface SourcesRecord {
  card: "sources";
  papers: Paper[];
  shownPapers: Paper[];
  more: number;
  query: string;
}

function paper(p: Record<string, unknown>): Paper | null {
  const title = str(p.title);
  if (!title) return null;
  const authors = Array.isArray(p.authors)
    ? p.authors.map((a) => (isRecord(a) ? str(a.name) : str(a))).filter((a): a is string => a !== undefined)
    : [];
  const articleType = str(p.articleType)?.toLowerCase();
  return {
    title: cap(title, 240),
    authors,
    id: str(p.id) ?? (typeof p.id === "number" ? String(p.id) : undefined),
    year: int(p.year),
    container: capped(p.container, 160),
    doi: str(p.doi),
    url: webUrl(p.url),
    citationCount: int(p.citationCount),
    isRetracted: p.isRetracted === true,
    isOpenAccess: bool(p.isOpenAccess),
    preprint: articleType === "preprint" || articleType === "posted-content",
    source: str(p.source),
  };
}

export function parseSources(data: Json): SourcesRecord | null {
  if (!isRecord(data)) return null;
  const list = Array.isArray(data.papers) ? data.papers : Array.isArray(data.candidates) ? data.candidates : null;
  if (!list) return null;
  const papers = records(list)
    .map(paper)
    .filter((p): p is Paper => p !== null);
  const { items, more } = shown(papers, 5);
  const count = int(data.count);
  return { card: "sources", papers, shownPapers: items, more: Math.max(more, (count ?? 0) - items.length), query: str(data.query) ?? "" };
}

export interface WebAnswerRecord {
  card: "webAnswer";
  answer: string;
  citations: Array<{ marker: number; title: string; url: string }>;
}

export function parseWebAnswer(data: Json): WebAnswerRecord | null {
  if (!isRecord(data)) return null;
  const answer = str(data.answer);
  if (!answer) return null;
  const citations = records(data.citations)
    .map((c) => ({ marker: marker(c.marker), title: capped(c.title, 160), url: webUrl(c.url) }))
    .filter((c): c is { marker: number; title: string; url: string } => c.marker !== undefined && c.title !== undefined && c.url !== undefined);
  return { card: "webAnswer", answer: cap(answer, 2000), citations: citations.slice(0, 5) };
}

export interface ResearchRunRecord {
  card: "researchRun";
  runId?: string;
  status: string;
  query?: string;
  message?: string;
  documentId?: string;
}

export function parseResearchRun(data: Json): ResearchRunRecord | null {
  if (!isRecord(data)) return null;
  const status = str(data.status);
  if (!status) return null;
  return { card: "researchRun", runId: str(data.runId), status, query: capped(data.query, 240), message: capped(data.message, 240), documentId: safeId(data.documentId, 128) };
}

export interface RewriteRecord {
  card: "rewrite";
  rewritten: string;
  full: string;
  changes?: number;
  humanized: boolean;
  label?: string;
}

export function parseRewrite(tool: string, data: Json): RewriteRecord | null {
  if (!isRecord(data)) return null;
  const rewritten = str(data.rewritten);
  if (!rewritten) return null;
  const changes = int(data.changes_count);
  return {
    card: "rewrite",
    rewritten: cap(rewritten, 900),
    full: rewritten,
    changes: changes !== undefined && changes >= 0 ? changes : undefined,
    humanized: tool === "humanize" || str(data.operation) === "humanize",
    label: str(data.style) ?? str(data.intensity),
  };
}

// ---- choice ----------------------------------------------------------------------------------

export type CardRecord =
  | AnswerRecord
  | TextRecord
  | ListRecord
  | FindingsRecord
  | MetricsRecord
  | DiffRecord
  | GraphRecord
  | JobRecord
  | MutationRecord
  | ArtifactRecord
  | GrammarRecord
  | TranslationRecord
  | ProbabilityRecord
  | PlagiarismRecord
  | TemplatesRecord
  | SourcesRecord
  | WebAnswerRecord
  | ResearchRunRecord
  | RewriteRecord;

function ownCard(card: OwnCard, tool: string, data: Json): CardRecord | null {
  switch (card) {
    case "grammar":
      return parseGrammar(data);
    case "translation":
      return parseTranslation(data);
    case "aiLikelihood":
      return parseAiLikelihood(data);
    case "plagiarism":
      return parsePlagiarism(data);
    case "templates":
      return parseTemplates(data);
    case "sources":
      return parseSources(data);
    case "webAnswer":
      return parseWebAnswer(data);
    case "researchRun":
      return parseResearchRun(data);
    case "rewrite":
      return parseRewrite(tool, data);
  }
}

function kindCard(kind: CardKind, tool: string, data: Json): CardRecord | null {
  switch (kind) {
    case "answer":
      return parseAnswer(tool, data);
    case "text":
      return parseText(tool, data);
    case "list":
      return parseList(tool, data);
    case "findings":
      return parseFindings(tool, data);
    case "metrics":
      return parseMetrics(tool, data);
    case "diff":
      return parseDiff(data);
    case "graph":
      return parseGraph(data);
    case "job":
      return parseJob(data);
    case "mutation":
      return parseMutation(data);
    case "artifact":
      return parseArtifact(data);
    default:
      return null;
  }
}

/** The card record of a finished tool call: its own card, else its kind's; null when neither accepts the data. */
export function cardRecord(tool: string, data: Json): CardRecord | null {
  const own = OWN_CARDS[tool];
  const fromOwn = own ? ownCard(own, tool, data) : null;
  if (fromOwn) return fromOwn;
  const kind = TOOL_KINDS[tool];
  return kind ? kindCard(kind, tool, data) : null;
}
