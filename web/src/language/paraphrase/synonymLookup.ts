// One synonym lookup at a time for a tab or the popover: a newer word, context or
// register aborts the one in flight, and an answer shows only while the writer is the
// one who asked.
import { useEffect, useRef, useState } from "react";
import { apiErrorMessage } from "../../core/api/apiError.ts";
import { authStore } from "../../core/session/authStore.ts";
import { profileNativeLanguage } from "../nativeLanguage/l1Client.ts";
import { postSynonyms, type SynonymResult } from "./paraphraseClient.ts";
import type { Register } from "./rules.ts";

export interface SynonymLookup {
  loading: boolean;
  answer: SynonymResult | null;
  error: string | null;
}

/** The writer's native language for glosses: none when empty or "other". */
function nativeLang(): string | undefined {
  return profileNativeLanguage(authStore.getState().user?.nativeLanguage) ?? undefined;
}

export function useSynonymLookup(word: string, context: string, register: Register | null, fallbackError: string): SynonymLookup {
  const [state, setState] = useState<SynonymLookup>({ loading: false, answer: null, error: null });
  const owner = authStore((s) => s.user?.id ?? null);
  const generation = useRef(0);
  useEffect(() => {
    const mine = ++generation.current;
    if (word === "") {
      setState({ loading: false, answer: null, error: null });
      return;
    }
    const controller = new AbortController();
    setState({ loading: true, answer: null, error: null });
    const native = nativeLang();
    postSynonyms({ word, context: context || word, ...(register ? { register } : {}), ...(native ? { nativeLang: native } : {}) }, controller.signal).then(
      (answer) => {
        if (mine !== generation.current || (authStore.getState().user?.id ?? null) !== owner) return;
        setState({ loading: false, answer, error: null });
      },
      (error: unknown) => {
        if (mine !== generation.current || controller.signal.aborted) return;
        setState({ loading: false, answer: null, error: apiErrorMessage(error) ?? fallbackError });
      },
    );
    return () => controller.abort();
  }, [word, context, register, owner, fallbackError]);
  return state;
}
