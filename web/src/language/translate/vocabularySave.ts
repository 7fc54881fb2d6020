// Saving a translated word or short phrase for practice in the vocabulary trainer, through
// the vocabulary's own client: this decides which side of the pair the writer is learning
// and what to tell them.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { apiErrorCode } from "../../core/api/apiError.ts";
import { useModuleFlags, useModuleFlagsLoaded } from "../../core/flags/hooks.ts";
import { authStore } from "../../core/session/authStore.ts";
import { isLearnable } from "../vocabulary/rules.ts";
import { saveVocabulary, type VocabItem, type VocabSaveRequest } from "../vocabulary/vocabularyClient.ts";

export type { VocabSaveRequest };

/** Where these saves come from, so the trainer can tell them from the editor's Learn. */
export const TRANSLATOR_ORIGIN = "translator";

/** A text worth a practice card: the same rule as the editor's Learn. */
export const learnable = isLearnable;

const collapsed = (text: string) => text.replace(/\s+/g, " ").trim();

export interface TranslatorPair {
  sourceText: string;
  /** The language of the source text; empty when it is not known. */
  source: string;
  target: string;
  variant: string;
  /** The writer's native and target languages from the profile (may be empty). */
  native: string;
  learning: string;
  context?: string;
  documentId?: string | null;
}

/**
 * The request that saves a translation for practice, or null when it cannot be saved
 * truthfully (the source language is unknown, or the text is no word or short phrase).
 * The card asks for the word in the language being learned: a native word's answer is
 * its translation; a word of the learned language is its own answer.
 */
export function translatorVocabRequest(p: TranslatorPair): VocabSaveRequest | null {
  const text = collapsed(p.sourceText);
  const variant = collapsed(p.variant);
  if (!p.source || !p.target || p.source === p.target || !learnable(text) || variant === "") return null;
  const base = {
    sourceText: text,
    origin: TRANSLATOR_ORIGIN,
    mode: /\s/.test(text) ? ("phrase" as const) : ("word" as const),
    ...(p.context ? { contextText: p.context.slice(0, 2000) } : {}),
    ...(p.documentId ? { documentId: p.documentId } : {}),
  };
  const differs = variant.toLowerCase() !== text.toLowerCase();
  if (p.native && p.learning && p.source === p.native && p.target === p.learning) {
    const usable = differs && variant.length <= 1000;
    return { ...base, sourceLang: p.source, targetLang: p.target, translation: variant, ...(usable ? { recallTarget: variant } : {}) };
  }
  if (p.native && p.learning && p.source === p.learning && p.target === p.native) {
    return { ...base, sourceLang: p.source, targetLang: p.target, recallTarget: text, ...(differs ? { translation: variant } : {}) };
  }
  return { ...base, sourceLang: p.source, targetLang: p.target, translation: variant };
}

/** Vocabulary is offered once the page flags are in and the trainer is on for this plan. */
export function useVocabularyAvailable(): boolean {
  const loaded = useModuleFlagsLoaded();
  const flags = useModuleFlags() as Record<string, string | undefined>;
  return loaded && flags.vocabulary === "on";
}

export type VocabOutcome = { kind: "added" | "existing"; selfCheck: boolean } | { kind: "native_required" } | { kind: "failed" };

/**
 * Saves, sending once more without the answer when the server finds it unusable for a
 * typed card; the word is still worth keeping for self-check.
 */
export async function saveTranslation(request: VocabSaveRequest, save = saveVocabulary): Promise<VocabOutcome> {
  let sent = request;
  try {
    let item: VocabItem;
    try {
      item = await save(sent);
    } catch (error) {
      if (apiErrorCode(error) !== "RECALL_TARGET_INVALID" || !sent.recallTarget) throw error;
      const { recallTarget: _dropped, ...rest } = sent;
      sent = rest;
      item = await save(sent);
    }
    const status = item.recallTargetStatus ?? null;
    const typed = status === "accepted" || status === "already_set" || (status === null && Boolean(item.recallTarget ?? sent.recallTarget));
    return { kind: (item.lookupCount ?? 1) > 1 ? "existing" : "added", selfCheck: !typed };
  } catch (error) {
    return apiErrorCode(error) === "NATIVE_LANGUAGE_REQUIRED" ? { kind: "native_required" } : { kind: "failed" };
  }
}

export function useSaveTranslation() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (request: VocabSaveRequest) => {
      const user = authStore.getState().user?.id ?? null;
      return saveTranslation(request).then((outcome) => ({ outcome, user }));
    },
    onSuccess: ({ outcome, user }) => {
      if (outcome.kind !== "failed" && user === (authStore.getState().user?.id ?? null)) void queryClient.invalidateQueries({ queryKey: ["vocabulary"] });
    },
  });
}
