// What a chat without a document sends besides the prompt: where to look (the
// research sources, or the web alone for a deep report), the skill a deep report
// runs, and the mode (such a chat has nothing to edit in place, so "edit" stands
// for "do the work" unless the writer asked a plain question).
import type { DraftMode, ResearchMode, ResearchSource } from "../cowriterStore.ts";

export const DEEP_RESEARCH_SKILL = "deep-research";

export interface LibrarySend {
  mode: "ask" | "edit";
  sources: ResearchSource[];
  skillId: string | null;
}

export function librarySend(
  research: { researchMode: ResearchMode; researchSources: readonly ResearchSource[] },
  chosen: { skillSlug: string | null; draftMode: DraftMode | null },
): LibrarySend {
  const deep = research.researchMode === "deep";
  return {
    mode: chosen.draftMode === "ask" ? "ask" : "edit",
    sources: deep ? ["web"] : [...research.researchSources],
    skillId: chosen.skillSlug ?? (deep ? DEEP_RESEARCH_SKILL : null),
  };
}

/** The scope pill's label in a chat without a document. */
export function libraryScopeLabelKey(mode: ResearchMode): string {
  return mode === "deep" ? "cowriter.composer.research_mode_deep" : "cowriter.composer.research_mode_research";
}
