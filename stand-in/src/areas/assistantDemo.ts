// The stand-in's scripted assistant. Nothing here understands language: the chosen
// skill, else a keyword of the prompt, picks a script, and the script is computed from
// the request's document snapshot and anchor so that proposed edits anchor in the
// writer's real text. Every script starts with reasoning, then streams its answer.
import { randomUUID } from "node:crypto";
import type { ScriptStep } from "./assistant.ts";
import { proposePlanScript } from "./assistantPlans.ts";

export interface DemoRequest {
  prompt: string;
  skillId?: string;
  /** "plan" asks for a plan whatever the prompt says. */
  mode?: string;
  snapshot: string;
  anchor?: { kind?: string; from?: number; to?: number; text?: string };
  documentId: string | null;
  userId: string;
  plan: string;
  /** Messages already in the session, for the context report. */
  historyMessages: number;
  /** Files sent with the message. */
  attachments?: Array<{ kind: "image" | "word"; name: string; outline?: Array<{ level: number; text: string }>; pages?: number }>;
  /** The Word file's section to start reading from. */
  section?: string;
  /** Chats without a document: where to research ("library", "academic", "web"). */
  sources?: ResearchSource[];
}

export type ResearchSource = "library" | "academic" | "web";
export const RESEARCH_SOURCES: readonly ResearchSource[] = ["library", "academic", "web"];

/** A request's `sources`: absent, or a non-empty list of known kinds without repeats; anything else is refused. */
export function readResearchSources(value: unknown): { ok: true; sources: ResearchSource[] | null } | { ok: false; message: string } {
  if (value === undefined || value === null) return { ok: true, sources: null };
  if (!Array.isArray(value) || value.length === 0) return { ok: false, message: "sources must be a non-empty list" };
  const unknown = value.find((v) => typeof v !== "string" || !(RESEARCH_SOURCES as readonly string[]).includes(v));
  if (unknown !== undefined) return { ok: false, message: `unknown source: ${String(unknown)}` };
  if (new Set(value).size !== value.length) return { ok: false, message: "sources must not repeat" };
  return { ok: true, sources: value as ResearchSource[] };
}

const REWRITE_SKILLS = new Set(["formalize", "casual", "simplify", "tighten", "paraphrase", "expand", "humanize"]);

const CONTRACTIONS: Array<[RegExp, string]> = [
  [/\bcan't\b/gi, "cannot"],
  [/\bwon't\b/gi, "will not"],
  [/\bdon't\b/gi, "do not"],
  [/\bdoesn't\b/gi, "does not"],
  [/\bdidn't\b/gi, "did not"],
  [/\bisn't\b/gi, "is not"],
  [/\baren't\b/gi, "are not"],
  [/\bwasn't\b/gi, "was not"],
  [/\bit's\b/gi, "it is"],
  [/\bthat's\b/gi, "that is"],
  [/\bwe're\b/gi, "we are"],
  [/\bthey're\b/gi, "they are"],
  [/\bI'm\b/g, "I am"],
  [/\bI've\b/g, "I have"],
];

export function expandContractions(text: string): string {
  let out = text;
  for (const [pattern, full] of CONTRACTIONS) {
    out = out.replace(pattern, (match) => (match[0] === match[0]!.toUpperCase() ? full[0]!.toUpperCase() + full.slice(1) : full));
  }
  return out;
}

// ---- grammar -------------------------------------------------------------------------

interface Rule {
  rule: string;
  message: string;
  severity: "error" | "warning";
  pattern: RegExp;
  /** The replacement of the whole match. */
  fix(match: RegExpExecArray): string;
}

const RULES: Rule[] = [
  { rule: "EN_A_VS_AN", message: "Use “an” before a vowel sound.", severity: "error", pattern: /\b([Aa]) (?=[aeiouAEIOU]\w)/g, fix: (m) => `${m[1]}n ` },
  { rule: "ENGLISH_WORD_REPEAT", message: "A word is repeated.", severity: "error", pattern: /\b(\w+) \1\b/gi, fix: (m) => m[1]! },
  { rule: "COULD_OF", message: "“could of” should be “could have”.", severity: "error", pattern: /\b([Cc]ould|[Ss]hould|[Ww]ould) of\b/g, fix: (m) => `${m[1]} have` },
  { rule: "I_LOWERCASE", message: "The pronoun “I” is written with a capital letter.", severity: "error", pattern: /(?<=^|\s)i(?=\s|')/g, fix: () => "I" },
  { rule: "COMMA_WHITESPACE", message: "No space before a comma.", severity: "warning", pattern: / +,/g, fix: () => "," },
];

export function grammarIssues(text: string) {
  const issues: Array<{ from: number; to: number; severity: string; message: string; rule: string; replacements: string[] }> = [];
  for (const rule of RULES) {
    rule.pattern.lastIndex = 0;
    for (let m = rule.pattern.exec(text); m; m = rule.pattern.exec(text)) {
      const to = m.index + m[0].length;
      if (issues.some((i) => i.from < to && m!.index < i.to)) continue;
      issues.push({ from: m.index, to, severity: rule.severity, message: rule.message, rule: rule.rule, replacements: [rule.fix(m)] });
    }
  }
  return issues.sort((a, b) => a.from - b.from);
}

// ---- fixtures ------------------------------------------------------------------------

export const DEMO_PAPERS = [
  { id: "W1", title: "Sleep and memory consolidation in adolescents", authors: ["Maria García López", "Jonas Weber"], year: 2021, container: "Journal of Sleep Research", doi: "10.1111/jsr.13001", url: "https://doi.org/10.1111/jsr.13001", citationCount: 142, isOpenAccess: true, source: "openalex" },
  { id: "W2", title: "Second-language writing and feedback: a meta-analysis", authors: ["Li Wei", "Ana Souza", "Peter van der Berg", "Olga Ivanova"], year: 2019, container: "Applied Linguistics", doi: "10.1093/applin/amz001", url: "https://doi.org/10.1093/applin/amz001", citationCount: 310, source: "crossref" },
  { id: "W3", title: "Retracted: Coffee intake improves essay grades", authors: ["A. Author"], year: 2018, container: "Fictional Review", doi: "10.0000/retracted.1", url: "https://example.org/retracted", isRetracted: true, source: "crossref" },
  { id: "W4", title: "Large language models as writing tutors", authors: ["Chen Ming"], year: 2024, container: "arXiv", url: "https://arxiv.org/abs/2401.00001", articleType: "preprint", isOpenAccess: true, source: "arxiv" },
  { id: "W5", title: "Cohesion in academic English", authors: ["Hyland, K."], year: 2016, container: "English for Specific Purposes", doi: "10.1016/j.esp.2016.01.001", url: "javascript:alert(1)", source: "crossref" },
  { id: "W6", title: "Hedging in research articles", authors: ["World Health Organization"], year: 2012, container: "Discourse Studies", doi: "10.1177/146144561", source: "crossref" },
  { id: "W7", title: "Academic vocabulary lists revisited", authors: ["Coxhead, Averil"], year: 2000, container: "TESOL Quarterly", doi: "10.2307/3587951", url: "http://www.jstor.org/stable/3587951", citationCount: 4100, source: "crossref" },
  { id: "W8", title: "Peer review and revision in L2 classrooms", authors: ["Ngo Thi Lan", "Tomás Ruiz"], year: 2022, container: "System", doi: "10.1016/j.system.2022.102", source: "openalex" },
];

// ---- script pieces ----------------------------------------------------------------------

const ev = (event: Record<string, unknown>): ScriptStep => ({ event });
const pause = (delayMs: number): ScriptStep => ({ delayMs });

function say(text: string): ScriptStep[] {
  const steps: ScriptStep[] = [];
  for (const piece of text.match(/[^ ]+ ?|\n/g) ?? []) steps.push(ev({ type: "text_delta", text: piece }), pause(8));
  return steps;
}

function tool(name: string, args: unknown, data: unknown, options: { ok?: boolean; error?: string } = {}): ScriptStep[] {
  const callId = `call_${randomUUID().slice(0, 8)}`;
  const ok = options.ok ?? true;
  return [
    ev({ type: "tool_call", callId, tool: name, args }),
    pause(60),
    ev({ type: "tool_result", callId, ok, ...(ok ? { data } : { error: options.error ?? "failed" }) }),
  ];
}

function thinking(text: string): ScriptStep[] {
  return [ev({ type: "thinking", text }), pause(40)];
}

function batchDone(documentId: string | null, summary: string, extra: Record<string, unknown> = {}): ScriptStep {
  return ev({ type: "edit_batch_done", batchId: `cw_${randomUUID().replace(/-/g, "").slice(0, 16)}`, documentRevision: 0, summary, ...(documentId ? { documentId } : {}), ...extra });
}

function contextReport(req: DemoRequest): ScriptStep {
  const included = Math.min(req.historyMessages, 20);
  return ev({
    type: "context_report",
    report: {
      ceilingTokens: 128_000,
      usedTokens: 1800 + Math.ceil((req.snapshot.length + req.prompt.length) / 4) + included * 120,
      systemChars: 6400,
      refsChars: 0,
      document: req.documentId ? { totalChars: req.snapshot.length, includedChars: req.snapshot.length } : null,
      history: { includedMessages: included, droppedMessages: req.historyMessages - included },
    },
  });
}

// ---- scripts ------------------------------------------------------------------------------

function rewriteScript(req: DemoRequest, skill: string): ScriptStep[] {
  const text = req.anchor?.text?.trim() ?? "";
  if (!text) return [...thinking("There is no selection to rewrite."), ...say("Select the passage you want me to rewrite, then run the command again.")];
  const expanded = expandContractions(text);
  const rewritten = skill === "casual" ? text : expanded === text ? `${text.replace(/\.$/, "")}, as the evidence indicates.` : expanded;
  const changes = rewritten === text ? 0 : rewritten.split(" ").filter((w, i) => w !== text.split(" ")[i]).length;
  return [
    ...thinking(`The writer wants the selection rewritten (${skill}). I will expand contractions and keep the meaning.`),
    ...tool("rewrite", { style: skill }, { rewritten, changes_count: changes, style: skill, operation: skill === "humanize" ? "humanize" : "paraphrase" }),
    ...say(`Here is a more ${skill === "casual" ? "relaxed" : "formal"} version of your selection. I expanded the contractions and kept your meaning.`),
    batchDone(req.documentId, `Rewrite the selection (${skill})`, {
      searchReplaceBlocks: [{ id: "s1", searchContent: text, replaceContent: rewritten, reason: `${skill}: expanded contractions` }],
    }),
  ];
}

function continueScript(req: DemoRequest): ScriptStep[] {
  const anchorEnd = req.anchor?.to;
  if (typeof anchorEnd === "number" && anchorEnd > 0 && anchorEnd <= req.snapshot.length) {
    // Right after the passage the writer continued from: one sentence that follows on.
    const sentence = " Building on this, the next step is to test the idea against a second source.";
    return [
      ...thinking("Continue right after the passage the writer pointed at."),
      ...say("I continued your text right after the passage."),
      ev({ type: "edit", edit: { id: "e1", kind: "insert", at: anchorEnd, text: sentence, anchorHint: req.snapshot.slice(Math.max(0, anchorEnd - 24), anchorEnd), reason: "Continue the text", offsetBasis: "markdown" } }),
      batchDone(req.documentId, "Continue the passage"),
    ];
  }
  const at = req.snapshot.replace(/\s+$/, "").length;
  const insert = `\n\n## Next steps\n\n* Summarise the main finding in one sentence.\n* Name one limitation and how future work could address it.`;
  return [
    ...thinking("Continue after the last paragraph with a short section."),
    ...say("I added a short “Next steps” section at the end of your document."),
    ev({ type: "edit", edit: { id: "e1", kind: "insert", at, text: insert, anchorHint: req.snapshot.slice(Math.max(0, at - 24), at), reason: "Continue the text", offsetBasis: "markdown" } }),
    batchDone(req.documentId, "Continue with a next-steps section"),
  ];
}

function grammarScript(req: DemoRequest): ScriptStep[] {
  const documentText = req.snapshot.replace(/\s+$/, "");
  const issues = grammarIssues(documentText);
  const errors = issues.filter((i) => i.severity === "error").length;
  return [
    ...thinking("Scan the whole document with the grammar checker."),
    ...tool("scan_grammar", { scope: "document" }, {
      issues,
      summary: { total: issues.length, errors, warnings: issues.length - errors },
      source: { text: documentText, documentText, documentId: req.documentId, ownerId: req.userId, documentRevision: 0 },
    }),
    ...say(issues.length === 0 ? "I found no grammar issues." : `I found ${issues.length} issue${issues.length === 1 ? "" : "s"}. Press “Fix all” on the card to apply the suggested fixes.`),
  ];
}

function sourcesScript(req: DemoRequest): ScriptStep[] {
  const query = (req.anchor?.text ?? req.prompt).trim().slice(0, 80) || "academic writing";
  return [
    ...thinking("Search the scholarly indexes for papers that support the selected claim."),
    ...tool("find_citation", { query }, { query, count: DEMO_PAPERS.length, candidates: DEMO_PAPERS }),
    ...say("These papers could support the claim. One of them was retracted, so I would not cite it."),
  ];
}

function webScript(req: DemoRequest): ScriptStep[] {
  const upsell: ScriptStep[] =
    req.plan === "free"
      ? [ev({ type: "upsell", upsellId: `up_${randomUUID().slice(0, 6)}`, variant: "inline", capability: "web_search", targetPlan: "spark", headline: "Search the web in every answer" })]
      : [];
  return [
    ...thinking("Search the web; retry once if the search fails."),
    ...tool("web_search", { query: req.prompt }, null, { ok: false, error: "search provider timed out" }),
    ...tool("web_search", { query: req.prompt }, {
      answer: "Most style guides recommend **hedging** claims that rest on a single study [1], and academic word lists help second-language writers choose precise verbs [2].",
      citations: [
        { marker: 1, title: "Hedging in research writing", url: "https://example.org/hedging", snippet: "Hedges signal the strength of a claim." },
        { marker: 2, title: "Academic word list", url: "https://example.org/awl" },
        { marker: 3, title: "A bad link", url: "javascript:alert(1)" },
      ],
    }),
    ...say("The web results agree: hedge claims that rest on one study."),
    ...upsell,
  ];
}

const SOURCE_NAMES: Record<ResearchSource, string> = { library: "your library", academic: "academic papers", web: "the web" };

/** A research question in a chat without a document: one search per chosen source, in order. */
function researchScript(req: DemoRequest, sources: readonly ResearchSource[]): ScriptStep[] {
  const query = req.prompt.trim().slice(0, 80) || "academic writing";
  const searches: Record<ResearchSource, () => ScriptStep[]> = {
    library: () =>
      tool("ask_sources", { query }, { answer: "Your library suggests that sleep supports memory consolidation [1].", citations: [{ marker: 1, sourceTitle: "García López 2021", sourceId: "src_demo", page: 4, pageEnd: 5, snippet: "Sleep consolidates memory." }] }),
    academic: () => tool("find_papers", { query }, { query, count: 3, candidates: DEMO_PAPERS.slice(0, 3) }),
    web: () =>
      tool("web_search", { query }, { answer: "Recent overviews agree that sleep helps memory [1].", citations: [{ marker: 1, title: "Sleep and memory, an overview", url: "https://example.org/sleep-memory" }] }),
  };
  const names = sources.map((s) => SOURCE_NAMES[s]);
  const list = names.length > 1 ? `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}` : names[0];
  return [...thinking(`Search ${list} for “${query}”.`), ...sources.flatMap((s) => searches[s]()), ...say(`I searched ${list}; the cards above hold what I found.`)];
}

function questionScript(): ScriptStep[] {
  return [
    ...thinking("Before rewriting I need to know the audience."),
    ...say("Who will read this text?"),
    ev({
      type: "question",
      messageId: `msg_${randomUUID().slice(0, 8)}`,
      question: {
        header: "Audience",
        question: "Who is the main reader of this document?",
        options: [
          { value: "committee", label: "Admissions committee", description: "Formal, persuasive" },
          { value: "journal", label: "Journal reviewers", description: "Precise, hedged" },
          { value: "class", label: "Classmates", description: "Clear, friendly" },
        ],
        multiSelect: false,
        allowOther: true,
      },
    }),
  ];
}

/** One script per remaining card kind, chosen by a keyword or a skill. */
function cardScripts(req: DemoRequest): Record<string, () => ScriptStep[]> {
  const words = req.snapshot.split(/\s+/).filter(Boolean).length;
  return {
    summarize: () => tool("summarize", {}, { summary: req.snapshot.split(/(?<=\.)\s/).slice(0, 2).join(" ") || "The document is empty." }),
    readability: () => tool("readability_score_analyzer", {}, { metrics: { fleschReadingEase: 54.2, fleschKincaidGrade: 10.4, gunningFog: 12.1, words, sentences: Math.max(1, Math.round(words / 17)), avgSentenceLength: 17.3, avgWordLength: 4.8, complexWords: Math.round(words * 0.12) }, interpretation: "fairly difficult" }),
    bias: () => tool("bias_detector", {}, { findings: [{ kind: "framing", note: "“Obviously” presents an opinion as a given.", span: "Obviously", severity: "med" }], summary: "One framing issue." }),
    changes: () => tool("version_diff", {}, { added: 3, removed: 1, unchanged: 12, changes: [{ type: "add", line: "A new opening sentence." }, { type: "remove", line: "An old opening." }, { type: "add", line: "" }], baselineLabel: "Yesterday's version" }),
    connect: () => tool("find_paths", {}, { path: Array.from({ length: 9 }, (_, i) => ({ id: i % 2 ? `concept:${i}` : `doc:${i}`, label: `Step ${i + 1}` })) }),
    related: () => tool("get_neighbors", {}, { center: "doc:1", nodes: [{ id: "doc:1", label: "This essay" }, { id: "src:2", label: "García 2021" }, { id: "note:3", label: "Reading notes" }, { id: "concept:4", label: "Memory" }], edges: [{ source: "doc:1", target: "src:2" }, { source: "src:2", target: "doc:1" }, { source: "doc:1", target: "note:3" }], depth: 1 }),
    templates: () => tool("list_templates", {}, { count: 2, templates: [{ title: "Statement of purpose", category: "student_document" }, { slug: "lab-report", category: "academic_document" }] }),
    "detect-ai": () => tool("detect_ai", {}, { overallProbability: 0.18 }),
    plagiarism: () => [
      ...tool("check_plagiarism", {}, { similarity: 12, mode: "scan", jobId: "job_1", message: "Scan queued." }),
      ...tool("wait_for_job", { jobId: "job_1" }, { jobId: "job_1", status: "completed", result: { similarity: 12, matches: [{ text: "memory consolidation during sleep", source: "https://www.example.org/a", similarity: 8 }], provider: "stand-in" } }),
    ],
    library: () => tool("ask_sources", {}, { answer: "Your library suggests that sleep supports memory [1].", citations: [{ marker: 1, sourceTitle: "García López 2021", sourceId: "src_demo", page: 4, pageEnd: 5, snippet: "Sleep consolidates memory." }, { marker: 2, sourceTitle: "Bad id", sourceId: "../../etc" }] }),
    translate: () => tool("translate_text", {}, { translation: "La memoria se consolida durante el sueño.", alternatives: ["La memoria se fija durante el sueño."], source_language: "en", target_language: "es" }),
    bibliography: () => tool("format_bibliography", {}, { style: "APA7", reformattedCount: 0 }),
    link: () => tool("add_relation", {}, { created: true, from: { id: "doc:1", label: "This essay" }, to: { id: "src:2", label: "García 2021" }, relationType: "cites" }),
    latex: () => tool("export_to_latex", {}, { tex: "\\section{Introduction}\n" + req.snapshot.slice(0, 200) }),
    "check-sources": () => tool("source_integrity_check", {}, { results: [{ id: "10.1111/jsr.13001", status: "alive" }, { id: "10.0000/none", status: "dead" }, { id: "0000-0002-1825-0097", status: "unreachable" }] }),
    synonyms: () => tool("suggest_synonyms", {}, { suggestions: [{ word: "demonstrate", nuance: "formal", register: "academic", confidence: 0.9 }, { word: "show", nuance: "neutral", confidence: 0.8 }] }),
    recall: () => tool("recall_memory", {}, { snippets: [{ snippet: "You prefer British spelling.", sessionTitle: "Essay plan", createdAt: new Date(Date.now() - 3_600_000).toISOString() }] }),
    "deep-research": () => tool("deep_research", {}, { status: "awaiting_confirmation", query: req.prompt || "Sleep and memory in adolescents" }),
    "draft-section": () => tool("create_document", {}, { title: "Literature review draft", documentId: "doc_demo_draft", wordCount: 420, origin: "machine" }),
    glossary: () => tool("glossary_sync", {}, { present: ["consolidation"], absent: ["hippocampus", "REM sleep"] }),
    disabled: () => tool("summarize", {}, null, { ok: false, error: "module_disabled" }),
  };
}

const KEYWORDS: Array<[RegExp, string]> = [
  [/\bquestion|ask me\b/i, "question"],
  [/\bweb\b|search the web|online/i, "research"],
  [/\b(source|paper|cite)s?\b/i, "find-source"],
  [/\bgrammar\b/i, "grammar"],
  [/\bcontinue\b/i, "continue"],
  [/\bformal/i, "formalize"],
  [/\bsummar/i, "summarize"],
  [/\breadab/i, "readability"],
  [/\bbias\b/i, "bias"],
  [/\bchanged?\b/i, "changes"],
  [/\bconnect/i, "connect"],
  [/\brelated\b/i, "related"],
  [/\btemplate/i, "templates"],
  [/\bai[- ]?(check|likelihood|detect)/i, "detect-ai"],
  [/\bplagiar|originality/i, "plagiarism"],
  [/\blibrary\b/i, "library"],
  [/\btranslat/i, "translate"],
  [/\bbibliograph/i, "bibliography"],
  [/\blink\b/i, "link"],
  [/\blatex\b/i, "latex"],
  [/\bdoi|orcid/i, "check-sources"],
  [/\bsynonym/i, "synonyms"],
  [/\brecall|remember/i, "recall"],
  [/\bdeep research/i, "deep-research"],
  [/\bdraft a section|new document/i, "draft-section"],
  [/\bglossary/i, "glossary"],
  [/\bdisabled\b/i, "disabled"],
];

function defaultAnswer(): ScriptStep[] {
  return [
    ...thinking("A general question: answer with a short overview."),
    ...say(
      "Here is how I can help:\n\n| Command | What it does |\n|---|---|\n| /formalize | Rewrites a selection formally |\n| /grammar | Checks the whole document |\n\n![diagram](https://example.org/diagram.png) and [a tricky link](javascript:alert(1)).",
    ),
  ];
}

/** What the assistant says about the files that came with the message. */
function attachmentsScript(req: DemoRequest): ScriptStep[] {
  const files = req.attachments ?? [];
  if (files.length === 0) return [];
  const images = files.filter((f) => f.kind === "image").length;
  const word = files.find((f) => f.kind === "word");
  const parts: string[] = [];
  if (images > 0) parts.push(`I looked at your ${images === 1 ? "image" : `${images} images`}.`);
  if (word) parts.push(`I read “${word.name}”${req.section ? ` from “${req.section}”` : " from the beginning"} (about ${word.pages ?? 1} ${word.pages === 1 ? "page" : "pages"}).`);
  return [...thinking("Read the files the writer attached."), ...say(parts.join(" ") + "\n\n")];
}

/** The script of one message: reasoning, the skill's or keyword's work, then the context report. */
export function demoScript(req: DemoRequest): ScriptStep[] {
  const files = attachmentsScript(req);
  if (files.length > 0 && !req.skillId && req.prompt.trim() === "") return [...files, contextReport(req), ev({ type: "message_end" })];
  const chosen = req.skillId ?? KEYWORDS.find(([pattern]) => pattern.test(req.prompt))?.[1] ?? "";
  let steps: ScriptStep[];
  if (chosen === "plan" || chosen === "outline" || req.mode === "plan" || /^\/(plan|outline)\b/.test(req.prompt.trim())) {
    steps = proposePlanScript(req.snapshot, chosen === "outline" || req.prompt.trim().startsWith("/outline") ? "outline" : "plan");
  } else if (!req.skillId && req.documentId === null && req.sources) steps = researchScript(req, req.sources);
  else if (REWRITE_SKILLS.has(chosen)) steps = rewriteScript(req, chosen);
  else if (chosen === "continue") steps = continueScript(req);
  else if (chosen === "grammar") steps = grammarScript(req);
  else if (chosen === "find-source" || chosen === "cite-paragraph") steps = sourcesScript(req);
  else if (chosen === "research") steps = webScript(req);
  else if (chosen === "question") steps = questionScript();
  else {
    const card = cardScripts(req)[chosen];
    const closing = chosen === "disabled" ? "That tool is switched off for your account, so I could not run it." : "Done — the result is in the card above.";
    steps = card ? [...thinking(`Run the ${chosen} tool.`), ...card(), ...say(closing)] : defaultAnswer();
  }
  return [...files, ...steps, contextReport(req), ev({ type: "message_end" })];
}
