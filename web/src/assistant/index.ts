// What other areas may use of the assistant: the draft hand-off, the sources the
// assistant found last, and a document or PDF to mention in the chat ("Add to chat").
export { handDraftToAssistant } from "./draftStore.ts";
export { freshCandidates, researchCandidatesStore, type ResearchCandidate } from "./candidatesStore.ts";
export { SkillsSettingsSection, MemorySettingsSection } from "./settingsSections.ts";
export { requestChatMention, type MentionItem } from "./chat/chatRequests.ts";
