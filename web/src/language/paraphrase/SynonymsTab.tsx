// The paraphrase panel's synonyms tab: alternatives for one word, typed or selected,
// with Use (in place, as a proposed edit) and Copy.
import { useEffect, useState } from "react";
import { X } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import { isSingleWord } from "../../editor/plainTextContent.ts";
import { Button } from "../../ui/Button.tsx";
import { copyText } from "../translate/copyText.ts";
import { useGlossaryChange } from "../translate/glossary.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { profileNativeLanguage } from "../nativeLanguage/l1Client.ts";
import type { Synonym } from "./paraphraseClient.ts";
import { stripEdges, synonymTarget, type Register } from "./rules.ts";
import { useSynonymLookup } from "./synonymLookup.ts";
import { replaceWithSynonym, spotOf } from "./synonymApply.ts";
import { SynonymList } from "./SynonymList.tsx";

/** How long a selection rests before the panel follows it. */
export const SELECTION_SETTLE_MS = 300;
const TYPING_SETTLE_MS = 350;
const EXAMPLES = ["essential", "demonstrate", "significant", "analyze"];

export function SynonymsTab() {
  const t = useT();
  const editor = useEditorStore((s) => s.editorInstance);
  const selectedText = useEditorStore((s) => s.selectedText);
  const selectionEmpty = useEditorStore((s) => s.selectionEmpty);
  const onDocument = uiStore((s) => s.activeSurface?.kind === "document");
  const [field, setField] = useState("");
  const [settled, setSettled] = useState("");
  const [remembered, setRemembered] = useState<{ word: string; context: string; from: number; to: number } | null>(null);
  const [register, setRegister] = useState<Register | null>(null);

  // A one-word selection fills the field with its word and keeps the sentence around it.
  useEffect(() => {
    if (selectionEmpty || !editor || !isSingleWord(selectedText.trim())) return;
    const target = synonymTarget(editor.state);
    const word = target?.word ?? stripEdges(selectedText);
    setField(word);
    setSettled(word);
    setRemembered(target ? { word: target.word, context: target.context, from: target.from, to: target.to } : null);
  }, [selectedText, selectionEmpty, editor]);

  useEffect(() => {
    const timer = setTimeout(() => setSettled(field), TYPING_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [field]);

  const typedWord = stripEdges(settled);
  const word = isSingleWord(typedWord) || (typedWord.length >= 2 && !/\s/u.test(typedWord)) ? typedWord : "";
  const matches = remembered !== null && remembered.word.toLowerCase() === word.toLowerCase();
  const context = matches ? remembered.context : word;
  const lookup = useSynonymLookup(word, context, register, t("synonyms.error.fallback"));
  const spot = matches && onDocument ? spotOf(editor, word, remembered) : null;
  const targetLang = useEditorStore((s) => s.targetTranslationLanguage);
  const { save } = useGlossaryChange();
  const saveToGlossary = (s: Synonym) =>
    save.mutate(
      {
        sourceText: s.gloss || word,
        // A gloss is in the writer's own language; without one the entry maps the looked-up word itself.
        sourceLang: s.gloss ? (profileNativeLanguage(authStore.getState().user?.nativeLanguage) ?? "en") : "en",
        preferredTranslation: s.word,
        targetLang: targetLang || "en",
        context: s.nuance || null,
      },
      {
        onSuccess: () => addNotification({ type: "success", title: t("synonyms.saved_to_glossary"), message: s.word }),
        onError: () => addNotification({ type: "error", title: t("synonyms.save_to_glossary_failed"), message: s.word }),
      },
    );

  return (
    <div className="kt-tab" data-synonyms-tab="">
      <p className="kt-small kt-muted">{t("module.synonyms_hint")}</p>
      <div className="kp-word">
        <input
          className="kp-word__input"
          value={field}
          aria-label={t("module.synonyms")}
          placeholder={t("synonyms.manual_input_placeholder")}
          onChange={(e) => {
            setField(e.target.value);
            setRegister(null);
          }}
        />
        {field ? (
          <Button size="iconXs" variant="ghost" aria-label={t("synonyms.clear_word")} onClick={() => (setField(""), setSettled(""), setRemembered(null))}>
            <X size={12} aria-hidden="true" />
          </Button>
        ) : null}
      </div>
      {word === "" ? (
        <div className="kp-intro">
          <strong>{t("synonyms.intro_title")}</strong>
          <p className="kt-small kt-muted">{t("synonyms.intro_description")}</p>
          <span className="kt-actions">
            {EXAMPLES.map((w) => (
              <Button key={w} size="xxs" variant="ghost" onClick={() => (setField(w), setSettled(w))}>
                {w}
              </Button>
            ))}
          </span>
        </div>
      ) : (
        <SynonymList
          word={word}
          lookup={lookup}
          register={register}
          onRegister={setRegister}
          onUse={spot ? (s) => replaceWithSynonym(spot, s.word, s.register, t) : undefined}
          onCopy={(s) => void copyText(s.word, t)}
          onSave={saveToGlossary}
        />
      )}
    </div>
  );
}
