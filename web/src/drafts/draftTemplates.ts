// The templates the draft wizard offers, and the defaults a choice brings with it.
import type { TemplateSummary } from "../editor/slash/slashCommands.ts";
import { t } from "../core/i18n/t.ts";

/** Offered when the server's catalogue is empty, so the choice is never a blank list. */
const BUILT_IN: ReadonlyArray<[string, string]> = [
  ["tpl_student_personal_statement", "Personal Statement"],
  ["tpl_student_statement_of_purpose", "Statement of Purpose"],
  ["tpl_student_scholarship_essay", "Scholarship Essay"],
  ["tpl_argumentative_essay", "Argumentative Essay"],
  ["tpl_research_article", "Research Article"],
  ["tpl_literature_review", "Literature Review"],
  ["tpl_research_proposal", "Research Proposal"],
  ["tpl_thesis_chapter", "Thesis / Dissertation Chapter"],
  ["tpl_case_study", "Case Study Analysis"],
  ["tpl_expository_essay", "Expository Essay"],
  ["tpl_reflective_essay", "Reflective Essay"],
  ["tpl_systematic_review", "Systematic Review / Scoping Review"],
  ["tpl_annotated_bibliography", "Annotated Bibliography"],
  ["tpl_book_review", "Academic Book Review"],
  ["tpl_abstract_journal", "Journal Abstract"],
];

const ACADEMIC_ON = new Set(["tpl_argumentative_essay", "tpl_expository_essay", "tpl_creator_longform_article", "tpl_creator_book_chapter"]);
const ACADEMIC_OFF = new Set(["tpl_academic_postdoc_cover_letter", "tpl_academic_paper_announcement"]);

/** Templates about the writer: their facts matter more than a long topic. */
const PERSONAL = new Set(
  [
    "student_statement_of_purpose", "student_personal_statement", "student_diversity_statement", "student_scholarship_essay",
    "student_academic_cv", "reflective_essay", "academic_postdoc_cover_letter", "academic_fellowship_application",
    "business_performance_self_review", "business_manager_feedback", "business_qbr_narrative", "business_launch_announcement",
    "business_linkedin_post", "founder_pitch_narrative", "founder_board_update", "founder_press_qa", "founder_executive_hiring_post",
    "creator_build_in_public_post", "creator_newsletter_edition", "creator_book_pitch", "creator_landing_page_copy",
    "creator_onboarding_email_sequence", "personal_memoir_essay", "personal_heartfelt_letter", "personal_journal_synthesis",
    "personal_self_introduction", "personal_entry_level_cover_letter", "personal_formal_letter", "educator_student_feedback",
  ].map((k) => `tpl_${k}`),
);

export interface TemplateGroup {
  category: string;
  label: string;
  templates: TemplateSummary[];
}

function categoryLabel(category: string): string {
  const key = `templates.panel.category.${category}`;
  const label = t(key);
  return label === key ? category.replace(/_/g, " ") : label;
}

/** The catalogue without e-mails, grouped by category in catalogue order. */
export function draftTemplateOptions(catalogue: readonly TemplateSummary[]): TemplateGroup[] {
  const list: TemplateSummary[] =
    catalogue.length > 0 ? [...catalogue] : BUILT_IN.map(([id, name]) => ({ id, name, category: "academic_document", subcategory: null }));
  const groups = new Map<string, TemplateGroup>();
  for (const tpl of list) {
    const category = tpl.category ?? "document";
    if (category.endsWith("_email")) continue;
    let group = groups.get(category);
    if (!group) groups.set(category, (group = { category, label: categoryLabel(category), templates: [] }));
    group.templates.push(tpl);
  }
  return [...groups.values()];
}

/** Whether a choice starts with academic search on: for "auto", research texts and essays. */
export function academicSearchDefault(templateId: string, groups: readonly TemplateGroup[]): boolean {
  if (templateId === "auto" || ACADEMIC_ON.has(templateId)) return true;
  if (ACADEMIC_OFF.has(templateId)) return false;
  const group = groups.find((g) => g.templates.some((tpl) => tpl.id === templateId));
  return group?.category === "academic_document";
}

const words = (s: string) => s.trim().split(/\s+/).filter(Boolean).length;

/** The catalogue key of the line under the prompt. */
export function promptHint(prompt: string, templateId: string): string {
  const length = prompt.trim().length;
  if (PERSONAL.has(templateId) && words(prompt) < 25) return "draft.wizard.facts_hint";
  if (length === 0) return "draft.wizard.prompt_empty_hint";
  if (length < 20) return "draft.wizard.prompt_hint";
  return "draft.wizard.prompt_good";
}
