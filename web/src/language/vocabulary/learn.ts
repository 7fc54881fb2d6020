// The editor's Learn action: saves the selected word or phrase for practice, in the
// direction the text reads, with a translation the translate tools already fetched for
// it, and says what the writer will be able to practise.
import type { QueryClient } from "@tanstack/react-query";
import { openSettingsModal } from "../../account/index.ts";
import { apiErrorCode } from "../../core/api/apiError.ts";
import { queryClient as defaultQueryClient } from "../../core/api/queryClient.ts";
import { t } from "../../core/i18n/t.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import type { TranslateResult } from "../translate/translateClient.ts";
import { directionByLexicon, languageCode, sentenceContextOf } from "../translate/translation.ts";
import { stillCaptured, type CapturedSelection } from "../../editor/chrome/SelectionMenu.tsx";
import { loadLatinWordLists } from "../translate/detectorWordLists.ts";
import { refreshVocabulary } from "./hooks.ts";
import { buildLearnRequest, isLearnable, learnToast } from "./rules.ts";
import { deleteVocabulary, saveVocabulary, type VocabSaveRequest } from "./vocabularyClient.ts";

/** The first variant of a cached translation of exactly `text` into `lang`. */
export function knownTranslation(queryClient: QueryClient, text: string, lang: string): string | null {
  for (const [key, data] of queryClient.getQueriesData<TranslateResult>({ queryKey: ["translation", "cache"] })) {
    if (key[2] !== text || languageCode(String(key[4] ?? "")) !== lang) continue;
    const first = data?.variants?.[0]?.text;
    if (first) return first;
  }
  return null;
}

function nativeRequired(): void {
  addNotification({
    type: "error",
    title: t("learn.native_required"),
    action: { label: t("learn.native_required_action"), onClick: () => openSettingsModal("general") },
  });
}

async function save(request: VocabSaveRequest, hadTarget: boolean, queryClient: QueryClient): Promise<void> {
  const startedBy = authStore.getState().user?.id ?? null;
  let item;
  try {
    item = await saveVocabulary(request);
  } catch (error) {
    const code = apiErrorCode(error);
    if (code === "NATIVE_LANGUAGE_REQUIRED") return nativeRequired();
    if (code === "RECALL_TARGET_INVALID" && request.recallTarget !== undefined) {
      const { recallTarget: _dropped, ...rest } = request;
      return save(rest, true, queryClient);
    }
    addNotification({ type: "error", title: t("learn.save_failed") });
    return;
  }
  refreshVocabulary(queryClient, startedBy);
  const toast = learnToast(item, hadTarget);
  addNotification({
    type: "success",
    title: t(toast.title, { text: item.sourceText }),
    ...(toast.description ? { message: t(toast.description) } : {}),
    ...(toast.undo
      ? {
          action: {
            label: t("learn.undo"),
            onClick: () => {
              deleteVocabulary(item.id).then(
                () => refreshVocabulary(queryClient, startedBy),
                () => addNotification({ type: "error", title: t("vocabulary.delete_failed") }),
              );
            },
          },
        }
      : {}),
  });
}

/** Learn on a captured selection; false when the selection cannot be learnt. */
export async function learnSelection(captured: CapturedSelection, queryClient: QueryClient = defaultQueryClient): Promise<boolean> {
  const text = captured.text.trim();
  if (!isLearnable(text)) return false;
  const profile = authStore.getState().user;
  const nativeRaw = languageCode(profile?.nativeLanguage);
  const native = nativeRaw === "other" ? "" : nativeRaw;
  if (!native) {
    nativeRequired();
    return true;
  }
  const target = languageCode(profile?.targetLanguage) || "en";
  // The lexicon alone misses most content words ("robust"): the word lists tell them apart.
  await loadLatinWordLists().catch(() => undefined);
  if (!stillCaptured(captured)) return true;
  const byLexicon = directionByLexicon(text, native, target);
  const contextText = sentenceContextOf(captured.editor.state.doc, { from: captured.from, to: captured.to });
  const { request, hasTarget } = buildLearnRequest({
    text,
    native,
    target,
    textLanguage: byLexicon === null ? null : byLexicon.source === native ? "native" : "target",
    knownTranslation: (lang) => knownTranslation(queryClient, text, lang),
    contextText,
    documentId: captured.documentId,
  });
  await save(request, hasTarget, queryClient);
  return true;
}
