// Which card each server tool gets. Tools with a card of their own win over their
// kind; "flow" tools (questions, plans, offers, the end marker) show nothing unless
// they fail, because the panel shows their effect elsewhere.

export type CardKind =
  | "answer"
  | "text"
  | "list"
  | "findings"
  | "metrics"
  | "diff"
  | "graph"
  | "job"
  | "mutation"
  | "artifact"
  | "flow"
  | "none";

export type OwnCard =
  | "grammar"
  | "translation"
  | "aiLikelihood"
  | "plagiarism"
  | "templates"
  | "sources"
  | "webAnswer"
  | "researchRun"
  | "rewrite";

export const TOOL_KINDS: Readonly<Record<string, CardKind>> = {
  add_citation: "mutation",
  add_relation: "mutation",
  apply_edit: "none",
  ask_sources: "answer",
  ask_user: "flow",
  audience_persona_simulation: "findings",
  bias_detector: "findings",
  check_plagiarism: "metrics",
  citation_gap_analysis: "findings",
  cite_from_source: "mutation",
  cite_paragraph: "list",
  compliance_check: "findings",
  context_map: "graph",
  create_document: "artifact",
  cross_reference_validator: "findings",
  deep_research: "job",
  detect_ai: "metrics",
  explain_grammar_issue: "text",
  export_to_latex: "text",
  find_citation: "list",
  find_papers: "list",
  find_paths: "graph",
  finish: "flow",
  format_bibliography: "mutation",
  format_serialization: "text",
  formatting_enforcer: "findings",
  generate_section: "text",
  get_neighbors: "graph",
  glossary_sync: "metrics",
  ideation_loop: "findings",
  ingest_context: "text",
  knowledge_graph_updater: "list",
  list_documents: "list",
  list_sources: "list",
  list_templates: "list",
  multimodal_synthesis: "text",
  offer_upgrade: "flow",
  propose_plan: "flow",
  read_section: "text",
  readability_score_analyzer: "metrics",
  recall_memory: "list",
  refutation_agent: "findings",
  rewrite: "text",
  scan_grammar: "diff",
  search_doc: "list",
  search_help: "list",
  search_knowledge_base: "list",
  semantic_drift_monitor: "findings",
  source_integrity_check: "metrics",
  suggest_synonyms: "list",
  summarize: "text",
  thought_stream_analyzer: "findings",
  translate_text: "text",
  verify_ocr: "text",
  version_diff: "diff",
  wait_for_job: "job",
  web_search: "answer",
  workspace_compilation: "text",
};

/** The field that holds a text card's body. */
export const TEXT_FIELDS: Readonly<Record<string, string>> = {
  explain_grammar_issue: "reasoning",
  export_to_latex: "tex",
  format_serialization: "output",
  generate_section: "text",
  ingest_context: "conceptTree",
  multimodal_synthesis: "caption",
  read_section: "text",
  rewrite: "rewritten",
  summarize: "summary",
  translate_text: "translation",
  verify_ocr: "cleaned",
  workspace_compilation: "draft",
};

export const OWN_CARDS: Readonly<Record<string, OwnCard>> = {
  scan_grammar: "grammar",
  translate_text: "translation",
  detect_ai: "aiLikelihood",
  check_plagiarism: "plagiarism",
  list_templates: "templates",
  find_papers: "sources",
  find_citation: "sources",
  web_search: "webAnswer",
  deep_research: "researchRun",
  rewrite: "rewrite",
  paraphrase: "rewrite",
  humanize: "rewrite",
};
