// A word handed over from the vocabulary list, shown first in the translate tab with
// its translations until the writer closes it.
import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { Spinner } from "../../ui/Loader.tsx";
import { VariantsCard } from "./GlossaryTab.tsx";
import { panelRequest, type PanelLanguages } from "./panelRun.ts";
import { sharedTranslate, translationKey, TRANSLATION_FRESH_MS } from "./translateClient.ts";
import { translateStore } from "./translateStore.ts";
import { loadLatinWordLists } from "./detectorWordLists.ts";
import { latinWordListsPlugged } from "./latinScore.ts";

export function VocabTermCard({ term, languages }: { term: string; languages: PanelLanguages }) {
  const t = useT();
  // Which way to translate a Latin-script word is only known once the word lists are in.
  const [listsReady, setListsReady] = useState(latinWordListsPlugged);
  useEffect(() => {
    let live = true;
    void loadLatinWordLists().then(() => live && setListsReady(true));
    return () => {
      live = false;
    };
  }, []);
  const { request } = panelRequest(term, languages, { documentId: null, context: "" });
  const answer = useQuery({
    queryKey: translationKey(request),
    queryFn: () => sharedTranslate(request),
    staleTime: TRANSLATION_FRESH_MS,
    retry: false,
    enabled: listsReady,
  });
  const close = () => translateStore.setState({ vocabRailTerm: null });
  if (answer.data && answer.data.variants.length > 0) return <VariantsCard title={term} variants={answer.data.variants} onClose={close} />;
  return (
    <section className="kt-card" data-glossary-variants="">
      <header className="kt-result__head">
        <strong>{term}</strong>
        <Button size="xxs" variant="ghost" onClick={close}>
          {t("translate.glossary_close")}
        </Button>
      </header>
      {answer.isPending ? <Spinner /> : <p className={answer.isError ? "kt-warning kt-small" : "kt-muted kt-small"}>{t(answer.isError ? "translate.failed_title" : "translate.glossary_lookup_empty")}</p>}
    </section>
  );
}
