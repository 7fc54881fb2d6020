// A topic candidate's abstract in the writer's own language. The translation is cached
// by the exact text sent (the abstract's first 1,200 characters) and the language, so
// two abstracts that begin alike never share one.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useT } from "../../core/i18n/useT.ts";
import { useAuthStore } from "../../core/session/authStore.ts";
import { cachedTranslate } from "../../language/index.ts";

export const ABSTRACT_CHARS = 1200;

/** The language to read in, or null when there is none or it is English. */
export function readingLanguage(native: string | null | undefined): string | null {
  const code = (native ?? "").trim().toLowerCase().split(/[-_]/)[0] ?? "";
  return code && code !== "en" && code !== "other" ? code : null;
}

export function ReadInMyLanguage({ abstract }: { abstract: string }) {
  const t = useT();
  const queryClient = useQueryClient();
  const language = readingLanguage(useAuthStore((s) => s.user?.nativeLanguage));
  const [state, setState] = useState<{ loading: boolean; text: string | null; failed: boolean }>({ loading: false, text: null, failed: false });
  if (!language) return null;
  const read = () => {
    setState({ loading: true, text: null, failed: false });
    cachedTranslate(queryClient, {
      text: abstract.slice(0, ABSTRACT_CHARS),
      target_language: language,
      request_type: "selection",
      include_variants: false,
      include_reverse_check: false,
    })
      .then((answer) => setState({ loading: false, text: answer.variants[0]?.text ?? null, failed: !answer.variants[0] }))
      .catch(() => setState({ loading: false, text: null, failed: true }));
  };
  return (
    <>
      <button type="button" className="kcp__link" onClick={read} disabled={state.loading} data-read-in-my-language="">
        {state.loading ? t("common.loading") : t("citation.read_in_my_language")}
      </button>
      {state.text ? (
        <p className="kcp__abstract kcp__abstract--translated" lang={language}>
          {state.text}
        </p>
      ) : null}
      {state.failed ? <span className="kcp__muted">{t("citation.read_in_my_language_failed")}</span> : null}
    </>
  );
}
