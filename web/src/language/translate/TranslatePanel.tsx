// The right-panel module "translate": the selection (or a handed-over passage, or text
// typed into the field) translated into ranked variants that replace the source as a
// proposed edit, go below it, are copied or saved to the glossary; and the glossary tab.
import { useEffect, useMemo, useRef, useState } from "react";
import { ArrowLeftRight, BookmarkPlus, Copy, MessageSquare, Plus } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { useRotatingMessage } from "../workingMessage.ts";
import { AUTO_LANGUAGE, supportedLanguages, writingLanguageFlag, writingLanguageLabel } from "../../core/i18n/languages.ts";
import { apiErrorCode, apiErrorMessage } from "../../core/api/apiError.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { showsProviderBadge, useUiPreferences } from "../../core/preferences/uiPreferences.ts";
import { useToolFlags } from "../../core/flags/hooks.ts";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import { documentPlainText } from "../../editor/core/plainText.ts";
import { openUpgradeModal } from "../../billing/index.ts";
import { handDraftToAssistant } from "../../assistant/index.ts";
import { Button } from "../../ui/Button.tsx";
import { Badge, TabCountBubble } from "../../ui/basics.tsx";
import { SelectPill, SelectionField } from "../../ui/panelPieces.tsx";
import { languagePreferences } from "../preferences.ts";
import { useTranslation, type TranslateResult, type TranslateVariant, translateCaps } from "./translateClient.ts";
import { useGlossary, useGlossaryChange } from "./glossary.ts";
import { GlossaryTab } from "./GlossaryTab.tsx";
import { insertBelow, panelRequest, replaceWithVariant, runContext, type LastResult, type PanelLanguages } from "./panelRun.ts";
import { clearRunSnapshot, selectionSnapshot, translateStore, requestTranslateRun, warnTooLong } from "./translateStore.ts";
import { languageCode } from "./translation.ts";
import { copyText } from "./copyText.ts";
import { providerLine } from "./providerLine.ts";
import { VocabTermCard } from "./VocabTermCard.tsx";
import { translatorVocabRequest, useSaveTranslation, useVocabularyAvailable, type VocabOutcome } from "./vocabularySave.ts";
import { openSettingsModal } from "../../account/index.ts";
import { loadLatinWordLists } from "./detectorWordLists.ts";
import "./translate.css";

const WORKING_KEYS = ["module.working.reading", "module.working.translating", "module.working.choosing_words"];

function isQuotaError(error: unknown): boolean {
  const code = apiErrorCode(error) ?? "";
  const message = (apiErrorMessage(error) ?? (error instanceof Error ? error.message : "")).toLowerCase();
  return code.toLowerCase() === "quota_exceeded" || message.includes("quota_exceeded") || message.includes("quota exceeded");
}

/** Hands the variant to the assistant as a question about its nuances. */
function discuss(t: (key: string) => string, from: { lang: string; text: string }, to: { lang: string; text: string }, answer: TranslateResult | null) {
  const back = answer?.reverse_check?.translation_back;
  const lines = [
    t("translate.discuss_prompt"),
    `${writingLanguageLabel(from.lang)}: ${from.text}`,
    `${writingLanguageLabel(to.lang)}: ${to.text}`,
    ...(back ? [`${t("translate.reverse_check")}: ${back}`] : []),
  ];
  handDraftToAssistant(lines.join("\n"), { mode: "ask" });
}

function DiscussButton({ onClick }: { onClick: () => void }) {
  const t = useT();
  return (
    <Button size="xxs" variant="ghost" onClick={onClick} leadingIcon={<MessageSquare size={12} aria-hidden="true" />}>
      {t("translate.discuss")}
    </Button>
  );
}

function reportLearn(t: (key: string, vars?: Record<string, string>) => string, outcome: VocabOutcome, text: string) {
  if (outcome.kind === "native_required") {
    addNotification({
      type: "error",
      title: t("translate.vocab_native_required"),
      action: { label: t("translate.vocab_choose_language"), onClick: () => openSettingsModal("general") },
    });
  } else if (outcome.kind === "failed") {
    addNotification({ type: "error", title: t("translate.vocab_save_failed") });
  } else {
    addNotification({
      type: "success",
      title: t(outcome.kind === "added" ? "translate.vocab_added" : "translate.vocab_added_existing", { text }),
      ...(outcome.selfCheck ? { message: t("translate.vocab_self_check") } : {}),
    });
  }
}

function confidenceLevel(confidence: number | null | undefined): string {
  const c = confidence ?? 0;
  return c >= 0.85 ? "high" : c >= 0.6 ? "medium" : "low";
}

interface VariantActions {
  canUse: boolean;
  canInsert: boolean;
  onUse(variant: TranslateVariant): void;
  onInsert(variant: TranslateVariant): void;
  onSave?(variant: TranslateVariant): void;
  /** Present when the source can become a practice card. */
  onLearn?(variant: TranslateVariant): void;
  learning?: boolean;
  onDiscuss(variant: TranslateVariant): void;
}

/** Use, Insert below (passages only), Copy, Add to glossary (words only) and Discuss. */
function ActionRow({ variant: v, actions, insert }: { variant: TranslateVariant; actions: VariantActions; insert: boolean }) {
  const t = useT();
  return (
    <span className="kt-actions">
      {actions.canUse ? (
        <Button size="xxs" variant="soft_primary" onClick={() => actions.onUse(v)}>
          {t("translate.use")}
        </Button>
      ) : null}
      {insert && actions.canInsert ? (
        <Button size="xxs" variant="ghost" onClick={() => actions.onInsert(v)}>
          {t("translate.insert_below")}
        </Button>
      ) : null}
      <Button size="xxs" variant="ghost" onClick={() => void copyText(v.text, t)} leadingIcon={<Copy size={12} aria-hidden="true" />}>
        {t("translate.copy")}
      </Button>
      {!insert && actions.onSave ? (
        <Button size="xxs" variant="ghost" onClick={() => actions.onSave?.(v)} leadingIcon={<Plus size={12} aria-hidden="true" />}>
          {t("translate.add_to_glossary")}
        </Button>
      ) : null}
      {actions.onLearn ? (
        <Button size="xxs" variant="ghost" disabled={actions.learning} onClick={() => actions.onLearn?.(v)} leadingIcon={<BookmarkPlus size={12} aria-hidden="true" />}>
          {t("translate.vocab_add")}
        </Button>
      ) : null}
      <DiscussButton onClick={() => actions.onDiscuss(v)} />
    </span>
  );
}

function VariantList({ answer, actions, sourceText, sourceLang, targetLang }: { answer: TranslateResult; actions: VariantActions; sourceText: string; sourceLang: string; targetLang: string }) {
  const t = useT();
  const several = answer.variants.length > 1;
  const word = answer.request_type === "word";
  if (answer.variants.length === 0) return <p className="kt-muted">{t("translate.glossary_lookup_empty")}</p>;
  if (word) {
    return (
      <div className="kt-word" data-translate-result="">
        <p className="kt-small">
          <span className="kt-muted">{writingLanguageLabel(sourceLang)}:</span> <strong>{sourceText}</strong>
        </p>
        <p className="kt-small kt-muted">{writingLanguageLabel(targetLang)}:</p>
        <ul className="kt-chips">
          {answer.variants.map((v) => (
            <li key={v.text} className="kt-chip" data-translate-variant={v.text}>
              <span className="kt-chip__text">
                {v.prefixWord ? <span className="kt-muted">{v.prefixWord} </span> : null}
                <strong>{v.text}</strong>
              </span>
              {v.synonyms.length > 0 ? <span className="kt-small kt-muted">{v.synonyms.join(" · ")}</span> : null}
              {v.posTag || v.example ? <span className="kt-small kt-muted">{[v.posTag, v.example].filter(Boolean).join(" · ")}</span> : null}
              <ActionRow variant={v} actions={actions} insert={false} />
            </li>
          ))}
        </ul>
      </div>
    );
  }
  return (
    <ol className="kt-variants" data-translate-result="">
      {answer.variants.map((v, i) => (
        <li key={`${i}:${v.text}`} className="kt-variant" data-translate-variant={v.text}>
          <div className="kt-variant__head">
            {several ? <Badge variant={i === 0 ? "success" : "outline"}>{i === 0 ? t("translate.badge.best") : t("translate.badge.alt", { n: String(i) })}</Badge> : null}
            <span className="kt-small kt-muted">
              {[v.posTag, v.register.toUpperCase(), `${Math.round((v.confidence ?? 0) * 100)}%`].filter(Boolean).join(" · ")}
            </span>
            <span className={`kt-confidence kt-confidence--${confidenceLevel(v.confidence)}`} aria-hidden="true" />
          </div>
          <p className="kt-variant__text">
            {v.prefixWord ? <span className="kt-muted">{v.prefixWord} </span> : null}
            {v.text}
          </p>
          {v.synonyms.length > 0 ? <p className="kt-small kt-muted">{v.synonyms.join(" · ")}</p> : null}
          {v.example ? <p className="kt-small kt-muted">{v.example}</p> : null}
          <ActionRow variant={v} actions={actions} insert />
          {i === 0 && answer.reverse_check ? (
            <div className="kt-reverse" data-translate-reverse={answer.reverse_check.matches ? "match" : "mismatch"}>
              <span className="kt-small">
                {t("translate.reverse_check")}:{" "}
                <strong>{answer.reverse_check.matches ? t("translate.reverse_match") : t("translate.reverse_mismatch")}</strong>
              </span>
              {answer.reverse_check.translation_back ? <p className="kt-small kt-muted">{answer.reverse_check.translation_back}</p> : null}
              {answer.reverse_check.warning ? <p className="kt-small kt-warning">{answer.reverse_check.warning}</p> : null}
            </div>
          ) : null}
        </li>
      ))}
    </ol>
  );
}

/** The answer's flags and, for those the server shows providers to, the model that served it. */
function AnswerBadges({ answer, showProvider }: { answer: TranslateResult; showProvider: boolean }) {
  const t = useT();
  return (
    <span className="kt-badges">
      {answer.from_cache ? <Badge variant="outline">{t("translate.badge.cache")}</Badge> : null}
      {answer.from_memory ? <Badge variant="outline">{t("translate.badge.tm")}</Badge> : null}
      {answer.glossary_hit ? <Badge variant="outline">{t("translate.badge.glossary")}</Badge> : null}
      {showProvider && answer.model_used ? (
        <Badge variant="outline" data-translate-model="">
          {answer.model_used}
        </Badge>
      ) : null}
    </span>
  );
}

function languageOptions(exclude: string, withAuto: boolean, t: (key: string) => string) {
  return [
    ...(withAuto ? [{ value: AUTO_LANGUAGE, label: `${writingLanguageFlag(AUTO_LANGUAGE)} ${t("translate.auto_detect")}` }] : []),
    ...supportedLanguages.filter((l) => l.code !== exclude).map((l) => ({ value: l.code, label: `${l.flag} ${l.label}` })),
  ];
}

function TranslateTab() {
  const t = useT();
  const editor = useEditorStore((s) => s.editorInstance);
  const documentId = useEditorStore((s) => s.documentId);
  const selectionEmpty = useEditorStore((s) => s.selectionEmpty);
  const selectedText = useEditorStore((s) => s.selectedText);
  const panelTarget = useEditorStore((s) => s.targetTranslationLanguage);
  const onDocument = uiStore((s) => s.activeSurface?.kind === "document");
  const panelSource = translateStore((s) => s.sourceTranslationLanguage);
  const tick = translateStore((s) => s.translateRunTick);
  const snapshot = translateStore((s) => s.translateRunSourceSnapshot);
  const profile = authStore((s) => s.user);
  const inline = languagePreferences((s) => s.translatorInlineEnabled);
  const railTerm = translateStore((s) => s.vocabRailTerm);
  const uiPrefs = useUiPreferences();
  const showProvider = showsProviderBadge(uiPrefs, "translate");
  const [typed, setTyped] = useState("");
  const [answer, setAnswer] = useState<TranslateResult | null>(null);
  const [shownFor, setShownFor] = useState<{ text: string; source: string; target: string; ranged: boolean; context: string }>({ text: "", source: "", target: "", ranged: false, context: "" });
  const last = useRef<LastResult | null>(null);
  const generation = useRef(0);
  const mutation = useTranslation();
  const vocabularyOn = useVocabularyAvailable();
  const learn = useSaveTranslation();
  const { save } = useGlossaryChange();
  const working = useRotatingMessage(mutation.isPending && !answer, WORKING_KEYS);

  const languages: PanelLanguages = {
    native: languageCode(profile?.nativeLanguage) === "other" ? "" : languageCode(profile?.nativeLanguage),
    profileTarget: languageCode(profile?.targetLanguage),
    panelSource,
    panelTarget,
  };
  const selectionText = !selectionEmpty ? selectedText.trim() : "";
  const sourceText = snapshot?.text.trim() || selectionText;
  const text = sourceText || typed.trim();

  const run = (runText: string) => {
    if (runText === "") return;
    if (translateCaps.isTooLong(runText)) {
      warnTooLong();
      return;
    }
    const owner = authStore.getState().user?.id ?? null;
    const currentEditor = editorStore.getState().editorInstance;
    const snap = translateStore.getState().translateRunSourceSnapshot;
    const fromSelection = !snap && currentEditor ? selectionSnapshot(currentEditor) : null;
    const range = snap ? { from: Math.min(snap.from, snap.to), to: Math.max(snap.from, snap.to) } : fromSelection ? { from: fromSelection.from, to: fromSelection.to } : currentEditor ? { from: currentEditor.state.selection.head, to: currentEditor.state.selection.head } : null;
    const context = runContext(currentEditor, range);
    const { request, direction } = panelRequest(runText, languages, { documentId, context });
    const mine = ++generation.current;
    const editorText = currentEditor ? documentPlainText(currentEditor.state.doc) : "";
    mutation.mutate(request, {
      onSuccess: (result) => {
        if (mine !== generation.current) return;
        const now = { owner: authStore.getState().user?.id ?? null, documentId: editorStore.getState().documentId, editor: editorStore.getState().editorInstance };
        setAnswer(result);
        const detected = result.detected_language !== "und" ? result.detected_language : "";
        setShownFor({ text: runText, source: direction.source ?? detected ?? "", target: direction.effectiveTarget, ranged: Boolean(range && range.from !== range.to), context });
        last.current =
          currentEditor && range && now.owner === owner && now.documentId === documentId && now.editor === currentEditor
            ? { owner, documentId, editor: currentEditor, from: range.from, to: range.to, sourceText: runText, editorText, answer: result }
            : null;
      },
      onError: (error) => {
        if (mine !== generation.current) return;
        if (isQuotaError(error)) openUpgradeModal("quota_exceeded", { feature: "translate" });
        else addNotification({ type: "error", title: t("translate.failed_title"), message: error instanceof Error ? error.message : String(error) });
      },
    });
  };

  // A handed-over run (the hotkey, a menu, a mark in the text), also one raised before the panel's code loaded.
  useEffect(() => {
    if (tick === translateStore.getState().consumedRunTick) return;
    translateStore.setState({ consumedRunTick: tick });
    run(text);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tick]);

  // Opening the panel over a selection translates it (once the word lists that tell
  // the writer's languages apart are in), unless whatever opened it (the key, a menu, a
  // mark in the text) already handed a passage over: that run is the answer.
  const handedOver = useRef(tick !== translateStore.getState().consumedRunTick);
  useEffect(() => {
    if (handedOver.current) return;
    void loadLatinWordLists().then(() => {
      const opened = selectionSnapshot(editorStore.getState().editorInstance);
      if (opened) requestTranslateRun(opened);
    });
  }, []);

  // An emptied text or another language pair clears the result (not on the first render, not mid-run).
  const pair = `${panelSource}>${panelTarget}`;
  const seenPair = useRef(pair);
  useEffect(() => {
    if (text === "") {
      setAnswer(null);
      last.current = null;
    }
  }, [text]);
  useEffect(() => {
    if (seenPair.current === pair || mutation.isPending) return;
    seenPair.current = pair;
    setAnswer(null);
    last.current = null;
  }, [pair, mutation.isPending]);

  const applyContext = () => ({
    owner: authStore.getState().user?.id ?? null,
    documentId: editorStore.getState().documentId,
    editor: editorStore.getState().editorInstance,
    onDocument: uiStore.getState().activeSurface?.kind === "document",
    shownAnswer: answer,
  });
  const vocabRequest = (variant: string) =>
    translatorVocabRequest({
      sourceText: shownFor.text,
      source: shownFor.source,
      target: shownFor.target,
      variant,
      native: languages.native,
      learning: languages.profileTarget,
      context: shownFor.context,
      documentId,
    });
  const canLearn = vocabularyOn && answer !== null && answer.variants.length > 0 && vocabRequest(answer.variants[0]!.text) !== null;
  const actions: VariantActions = {
    canUse: onDocument && Boolean(editor),
    canInsert: onDocument && Boolean(editor) && shownFor.ranged,
    onUse: (v) => {
      if (replaceWithVariant(last.current, applyContext(), v.text) !== "refused") clearRunSnapshot();
    },
    onInsert: (v) => {
      if (insertBelow(last.current, applyContext(), v.text) !== "refused") clearRunSnapshot();
    },
    onDiscuss: (v) => discuss(t, { lang: shownFor.source || "und", text: shownFor.text }, { lang: shownFor.target, text: v.text }, answer),
    onLearn: canLearn
      ? (v) => {
          const request = vocabRequest(v.text);
          if (request) learn.mutate(request, { onSuccess: ({ outcome }) => reportLearn(t, outcome, request.sourceText) });
        }
      : undefined,
    learning: learn.isPending,
    onSave: (v) => {
      const sourceLang = panelSource !== AUTO_LANGUAGE ? panelSource : answer && answer.detected_language !== "und" ? answer.detected_language : shownFor.source || "en";
      save.mutate(
        { sourceText: shownFor.text, sourceLang, preferredTranslation: v.text, targetLang: shownFor.target, context: null },
        { onError: () => addNotification({ type: "error", title: t("translate.glossary_title"), message: t("translate.glossary_add_failed") }) },
      );
    },
  };

  const pairPreview = useMemo(() => (text ? panelRequest(text, languages, { documentId: null, context: "" }).direction : null), [text, panelSource, panelTarget, languages.native, languages.profileTarget]);
  const effectiveTarget = pairPreview?.effectiveTarget ?? panelTarget;
  const setSource = (value: string) => {
    const s = translateStore.getState().sourceTranslationLanguage;
    if (value === effectiveTarget) editorStore.getState().setTargetTranslationLanguage(s === AUTO_LANGUAGE ? panelTarget : s);
    translateStore.setState({ sourceTranslationLanguage: value });
  };
  const setTarget = (value: string) => {
    const s = translateStore.getState().sourceTranslationLanguage;
    if (value === s) translateStore.setState({ sourceTranslationLanguage: panelTarget });
    else if (s === AUTO_LANGUAGE && pairPreview?.pair) translateStore.setState({ sourceTranslationLanguage: pairPreview.pair.source });
    editorStore.getState().setTargetTranslationLanguage(value);
  };

  return (
    <div className="kt-tab" data-translate-tab="">
      {railTerm ? <VocabTermCard term={railTerm} languages={languages} /> : null}
      <div className="kt-controls">
        <SelectPill label={t("translate.source_language")} value={panelSource} options={languageOptions(effectiveTarget, true, t)} onChange={setSource} />
        <Button
          size="iconXs"
          variant="ghost"
          aria-label={t("translate.swap_languages")}
          disabled={panelSource === AUTO_LANGUAGE}
          onClick={() => {
            const s = panelSource;
            translateStore.setState({ sourceTranslationLanguage: panelTarget });
            editorStore.getState().setTargetTranslationLanguage(s);
          }}
        >
          <ArrowLeftRight size={14} aria-hidden="true" />
        </Button>
        <SelectPill label={t("translate.target_language")} value={effectiveTarget} options={languageOptions(pairPreview?.pair?.source ?? (panelSource === AUTO_LANGUAGE ? "" : panelSource), false, t)} onChange={setTarget} />
      </div>
      <label className="kt-switch">
        <input type="checkbox" checked={inline} onChange={(e) => languagePreferences.getState().set("translatorInlineEnabled", e.target.checked)} />
        <span>
          <strong>{t("translate.inline_toggle_label")}</strong>
          <span className="kt-small kt-muted"> {t("translate.inline_toggle_hint")}</span>
        </span>
      </label>
      <SelectionField
        label={t("module.translate")}
        value={typed}
        onChange={setTyped}
        onSubmit={() => run(text)}
        canSubmit={text !== ""}
        busy={mutation.isPending}
        placeholder={t("translate.manual_input_placeholder")}
        sourceText={sourceText || undefined}
        submitHint={sourceText ? undefined : t("translate.run")}
        newLineHint={sourceText ? undefined : t("module.field.new_line")}
        pendingLabel={working}
      />
      {sourceText ? (
        <Button size="xs" variant="brand" disabled={mutation.isPending} onClick={() => run(text)}>
          {t("translate.run")}
        </Button>
      ) : null}
      {answer ? (
        <section className="kt-result" aria-label={t("translate.variants_label")}>
          <header className="kt-result__head">
            <span className="kt-label">{t("translate.variants_label")}</span>
            <AnswerBadges answer={answer} showProvider={showProvider} />
          </header>
          {showProvider ? (
            <p className="kt-small kt-muted" data-translate-provider="">
              {providerLine(answer, uiPrefs.latencyDebug, t)}
            </p>
          ) : null}
          <VariantList answer={answer} actions={actions} sourceText={shownFor.text} sourceLang={shownFor.source || "und"} targetLang={shownFor.target} />
        </section>
      ) : null}
    </div>
  );
}

export function TranslatePanel() {
  const t = useT();
  const tab = translateStore((s) => s.translateActiveTab);
  const glossaryFlag = useToolFlags(["glossary"]).flags.glossary;
  const glossary = useGlossary();
  const showGlossary = glossaryFlag !== "off";
  const active = showGlossary ? tab : "translate";
  return (
    <div className="kt-panel" data-translate-panel="">
      {showGlossary ? (
        <div className="kt-tabs" role="tablist">
          <button type="button" role="tab" aria-selected={active === "translate"} className="kt-tabs__tab" onClick={() => translateStore.setState({ translateActiveTab: "translate" })}>
            {t("translate.tab_translate")}
          </button>
          <button type="button" role="tab" aria-selected={active === "glossary"} className="kt-tabs__tab" onClick={() => translateStore.setState({ translateActiveTab: "glossary" })}>
            {t("module.glossary")} <TabCountBubble count={glossary.data?.length ?? null} />
          </button>
        </div>
      ) : null}
      {active === "glossary" ? <GlossaryTab /> : <TranslateTab />}
    </div>
  );
}

export default TranslatePanel;
