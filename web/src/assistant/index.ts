// What other areas may use of the assistant: the draft hand-off and the sources the
// assistant found last.
export { handDraftToAssistant } from "./draftStore.ts";
export { freshCandidates, researchCandidatesStore, type ResearchCandidate } from "./candidatesStore.ts";
export { SkillsSettingsSection, MemorySettingsSection } from "./settingsSections.ts";
