// The assistant's skills: the built-in slash commands and each writer's own. Custom
// slugs are typed after "/", so they are lower-case letters, digits and "-" only, and
// never a built-in's slug or another of the writer's skills.
import { randomUUID } from "node:crypto";
import type { StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";

type Row = [slug: string, label: string, description: string, category: string, mode: string, requiresSelection: boolean, param: string | null, tool: string | null, forced?: boolean];

const BUILTIN: readonly Row[] = [
  ["formalize", "Formalize", "Rewrite in a formal, academic tone", "tone", "edit", true, null, null],
  ["casual", "Make casual", "Rewrite in a relaxed, friendly tone", "tone", "edit", true, null, null],
  ["simplify", "Simplify", "Plain, clear language — great for ESL", "clarity", "edit", true, null, null],
  ["tighten", "Tighten", "Cut filler and repetition", "clarity", "edit", true, null, null],
  ["paraphrase", "Paraphrase", "Say the same thing in new words", "clarity", "edit", true, null, null],
  ["expand", "Expand", "Make the reasoning explicit, no new facts", "clarity", "edit", true, null, null],
  ["humanize", "Humanize", "Make it sound natural and personal", "clarity", "edit", true, null, null],
  ["synonyms", "Word choice", "Better words for the selection", "clarity", "ask", true, null, "suggest_synonyms"],
  ["library", "Search my library", "Answer from your uploaded sources", "research", "ask", false, null, null],
  ["research", "Search the web", "Answer with current web sources", "research", "ask", false, null, "web_search"],
  ["deep-research", "Deep Research", "A thorough, multi-source literature report (Pro)", "research", "ask", false, null, "deep_research", false],
  ["continue", "Continue writing", "Write the next part in your voice", "structure", "edit", false, null, null],
  ["draft-section", "Draft a section", "Write a new section from your notes", "structure", "edit", false, null, null],
  ["restructure", "Restructure", "Reorder for a clearer argument", "structure", "edit", false, null, null],
  ["plan", "Plan", "Plan a multi-step change first", "structure", "plan", false, null, "propose_plan"],
  ["outline", "Outline", "Propose an outline for the document", "structure", "plan", false, null, "propose_plan"],
  ["summarize", "Summarize", "A short summary of the document", "structure", "ask", false, null, null],
  ["grammar", "Fix grammar", "Check the whole document for errors", "grammar", "edit", false, null, "scan_grammar"],
  ["explain", "Explain an issue", "Why is this wrong, in plain words", "grammar", "ask", true, null, "explain_grammar_issue"],
  ["translate", "Translate", "Translate the selection", "translate", "edit", true, "targetLang", "translate_text"],
  ["cite", "Add citations", "Add citations to background claims", "cite", "edit", false, "style", null],
  ["cite-paragraph", "Cite this paragraph", "Find sources for the selected claims", "cite", "edit", true, "style", "cite_paragraph"],
  ["find-source", "Find a source", "Papers that support the selection", "cite", "ask", true, null, "find_citation"],
  ["bibliography", "Format bibliography", "Apply a citation style", "cite", "edit", false, "style", "format_bibliography"],
  ["plagiarism", "Check originality", "Compare with published text", "check", "ask", false, null, "check_plagiarism"],
  ["detect-ai", "AI-likelihood check", "How AI-written does it read", "check", "ask", false, null, "detect_ai"],
  ["templates", "Templates", "Find a template for your task", "check", "ask", false, null, "list_templates"],
  ["refute", "Stress-test argument", "The strongest counter-arguments", "check", "ask", false, null, "refutation_agent"],
  ["bias", "Bias check", "Loaded or one-sided wording", "check", "ask", false, null, "bias_detector"],
  ["readability", "Readability score", "Flesch and grade levels", "check", "ask", false, null, "readability_score_analyzer"],
  ["compliance", "Submission check", "Does it meet the submission rules", "check", "ask", false, null, "compliance_check"],
  ["ideas", "Suggest directions", "Ideas for where to take the text", "structure", "ask", false, null, "ideation_loop"],
  ["persona", "Audience check", "How a given reader would react", "check", "ask", false, "persona", "audience_persona_simulation"],
  ["organize-notes", "Organize notes", "Turn loose notes into an outline", "structure", "ask", false, null, "thought_stream_analyzer"],
  ["drift", "Term consistency", "Terms used inconsistently", "check", "ask", false, null, "semantic_drift_monitor"],
  ["citation-gaps", "Find uncited claims", "Claims that need a source", "cite", "edit", false, null, "citation_gap_analysis"],
  ["cross-refs", "Check citations ↔ references", "Every citation has a reference", "cite", "ask", false, null, "cross_reference_validator"],
  ["check-sources", "Verify DOIs / ORCIDs", "Check that identifiers resolve", "cite", "ask", false, null, "source_integrity_check"],
  ["latex", "Export to LaTeX", "The document as LaTeX", "structure", "edit", false, null, "export_to_latex"],
  ["figure", "Figure caption", "Write a caption for a figure", "structure", "edit", true, null, null],
  ["recall", "Recall earlier", "What we discussed before", "research", "ask", false, null, "recall_memory"],
  ["cite-source", "Cite from a source", "Quote or cite a library source", "cite", "edit", false, null, null],
  ["related", "What’s related", "Linked documents, sources and notes", "check", "ask", false, null, "get_neighbors"],
  ["connect", "How are these connected", "The path between two items", "check", "ask", false, null, "find_paths"],
  ["link", "Link in graph", "Record a relation in your graph", "check", "edit", false, null, "add_relation"],
  ["graph-suggest", "Suggest graph links", "Relations worth adding", "check", "edit", false, null, "knowledge_graph_updater"],
  ["changes", "What changed", "Compare with an earlier version", "check", "ask", false, null, "version_diff"],
  ["serialize", "Export format", "The document as LaTeX or Markdown", "structure", "edit", false, "format", "format_serialization"],
  ["fix-formatting", "Fix formatting", "Headings, lists and spacing", "structure", "edit", false, null, "formatting_enforcer"],
  ["ingest", "Use as context", "Keep this material in mind", "research", "edit", false, null, "ingest_context"],
  ["compile", "Compile notes", "Merge notes into a draft", "structure", "edit", false, null, "workspace_compilation"],];

const PARAMS: Record<string, unknown> = {
  targetLang: { key: "targetLang", label: "Translate to", type: "select", required: true, options: [
    { label: "English", value: "en" }, { label: "Russian", value: "ru" }, { label: "Ukrainian", value: "uk" }, { label: "Chinese", value: "zh" },
  ] },
  style: { key: "style", label: "Citation style", type: "select", required: true, options: [
    { label: "APA", value: "apa" }, { label: "MLA", value: "mla" }, { label: "Chicago", value: "chicago" }, { label: "Harvard", value: "harvard" },
  ] },
  format: { key: "format", label: "Format", type: "select", required: true, options: [{ label: "LaTeX", value: "latex" }, { label: "Markdown", value: "markdown" }] },
  persona: { key: "persona", label: "Audience", type: "text", required: false },
};

export const BUILTIN_SLUGS = new Set(BUILTIN.map((r) => r[0]));

function builtinSkills() {
  return BUILTIN.map(([slug, label, description, category, mode, requiresSelection, param, tool, forced]) => ({
    id: slug,
    slug,
    label,
    description,
    category,
    mode,
    requiresSelection,
    builtin: true,
    instruction: mode === "plan" ? `Call propose_plan first. ${description}.` : `${description}.`,
    ...(param ? { params: [PARAMS[param]] } : {}),
    ...(tool ? { primaryTool: tool, ...(forced === false ? { forcePrimaryTool: false } : {}) } : {}),
  }));
}

interface CustomSkill {
  id: string;
  ownerId: string;
  slug: string;
  label: string;
  description: string;
  category: string;
  mode: "ask" | "edit" | "plan";
  requiresSelection: boolean;
  builtin: false;
  instruction: string;
  params: unknown[];
  createdAt: string;
}

const state = (app: StandIn) => app.store<{ skills: CustomSkill[] }>("assistantSkills", () => ({ skills: [] }));

const MODES = new Set(["ask", "edit", "plan"]);
const wire = ({ ownerId: _owner, ...rest }: CustomSkill) => rest;

function validParams(value: unknown): unknown[] | string {
  if (value === undefined) return [];
  if (!Array.isArray(value)) return "params must be a list";
  const keys = new Set<string>();
  for (const p of value as Array<Record<string, unknown>>) {
    if (!p || typeof p.key !== "string" || !/^[A-Za-z][A-Za-z0-9_]*$/.test(p.key)) return "each parameter needs a key of letters, digits and _";
    if (keys.has(p.key)) return `parameter "${p.key}" appears twice`;
    keys.add(p.key);
    if (p.type !== "text" && p.type !== "select") return "a parameter is text or select";
    if (p.type === "select" && (!Array.isArray(p.options) || p.options.length === 0)) return `parameter "${p.key}" needs choices`;
  }
  return value;
}

export function registerAssistantSkills(app: StandIn): void {
  const own = (userId: string) => state(app).skills.filter((s) => s.ownerId === userId);

  app.route("GET", "/v1/cowriter/skills", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    ctx.ok([...builtinSkills(), ...own(user.profile.id).map(wire)]);
  });

  app.route("GET", "/v1/cowriter/skills/custom", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    ctx.ok(own(user.profile.id).map(wire));
  });

  app.route("POST", "/v1/cowriter/skills", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = (ctx.body ?? {}) as Record<string, unknown>;
    const slug = typeof body.slug === "string" ? body.slug.trim() : "";
    if (!/^[a-z0-9-]+$/.test(slug)) return ctx.fail(400, "VALIDATION_ERROR", "The command may hold only lower-case letters, digits and -");
    if (BUILTIN_SLUGS.has(slug)) return ctx.fail(400, "VALIDATION_ERROR", `/${slug} is a built-in command`);
    if (own(user.profile.id).some((s) => s.slug === slug)) return ctx.fail(409, "SKILL_EXISTS", `You already have /${slug}`);
    const label = typeof body.label === "string" ? body.label.trim() : "";
    const instruction = typeof body.instruction === "string" ? body.instruction.trim() : "";
    if (!label || !instruction) return ctx.fail(400, "VALIDATION_ERROR", "name and instruction are required");
    const mode = typeof body.mode === "string" && MODES.has(body.mode) ? (body.mode as CustomSkill["mode"]) : "ask";
    const params = validParams(body.params);
    if (typeof params === "string") return ctx.fail(400, "VALIDATION_ERROR", params);
    const skill: CustomSkill = {
      id: "skl_" + randomUUID().replace(/-/g, "").slice(0, 12),
      ownerId: user.profile.id,
      slug,
      label: label.slice(0, 80),
      description: typeof body.description === "string" ? body.description.trim().slice(0, 200) : "",
      category: "structure",
      mode,
      requiresSelection: body.requiresSelection === true,
      builtin: false,
      instruction: instruction.slice(0, 4000),
      params,
      createdAt: new Date().toISOString(),
    };
    state(app).skills.push(skill);
    ctx.ok(wire(skill), undefined, 201);
  });

  app.route("PATCH", "/v1/cowriter/skills/:id", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const skill = own(user.profile.id).find((s) => s.id === ctx.params.id);
    if (!skill) return ctx.fail(404, "SKILL_NOT_FOUND", "Skill not found");
    const body = (ctx.body ?? {}) as Record<string, unknown>;
    // The command is how the writer calls it; it stays what it was created as.
    if (typeof body.slug === "string" && body.slug !== skill.slug) return ctx.fail(400, "VALIDATION_ERROR", "The command of a skill cannot change");
    if (typeof body.label === "string") {
      if (!body.label.trim()) return ctx.fail(400, "VALIDATION_ERROR", "name is required");
      skill.label = body.label.trim().slice(0, 80);
    }
    if (typeof body.description === "string") skill.description = body.description.trim().slice(0, 200);
    if (typeof body.instruction === "string") {
      if (!body.instruction.trim()) return ctx.fail(400, "VALIDATION_ERROR", "instruction is required");
      skill.instruction = body.instruction.trim().slice(0, 4000);
    }
    if (typeof body.mode === "string" && MODES.has(body.mode)) skill.mode = body.mode as CustomSkill["mode"];
    if (body.params !== undefined) {
      const params = validParams(body.params);
      if (typeof params === "string") return ctx.fail(400, "VALIDATION_ERROR", params);
      skill.params = params;
    }
    ctx.ok(wire(skill));
  });

  app.route("DELETE", "/v1/cowriter/skills/:id", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const s = state(app);
    const skill = s.skills.find((x) => x.id === ctx.params.id && x.ownerId === user.profile.id);
    if (!skill) return ctx.fail(404, "SKILL_NOT_FOUND", "Skill not found");
    s.skills = s.skills.filter((x) => x !== skill);
    ctx.ok({ id: skill.id, deleted: true });
  });
}
