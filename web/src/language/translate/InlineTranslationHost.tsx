// Mounted with the signed-in layout: runs inline translation on the open editor while
// the translate module is not off, inline translation is on and the document shows;
// draws the cards. A new editor, writer or language pair starts a fresh translator
// (the old one closes its cards and clears its marks). Also hands the selection to the
// panel when its key is pressed while the panel already shows.
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useQueryClient } from "@tanstack/react-query";
import { useT } from "../../core/i18n/useT.ts";
import { t } from "../../core/i18n/t.ts";
import { authStore } from "../../core/session/authStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { highlightLayerStore } from "../../core/ui/highlightLayerStore.ts";
import { useToolState } from "../../core/flags/hooks.ts";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import { languagePreferences } from "../preferences.ts";
import { cardTranslate, inlineView, InlineTranslator, type Anchor } from "./inlineTranslator.ts";
import { loadLatinWordLists } from "./detectorWordLists.ts";
import { requestTranslateRun, translateStore, translationLanguages, warnTooLong } from "./translateStore.ts";
import type { TranslateVariant } from "./translateClient.ts";
import "./translate.css";

const MAX_CANDIDATES = 4;

function Card({
  kind,
  anchor,
  loading,
  error,
  variants,
  focused,
  ringed,
  footer,
  onChoose,
}: {
  kind: "hover" | "word" | "sentence";
  anchor: Anchor;
  loading: boolean;
  error: boolean;
  variants: readonly TranslateVariant[];
  focused: number | null;
  ringed: boolean;
  footer?: React.ReactNode;
  onChoose: (text: string) => void;
}) {
  const t = useT();
  const shown = kind === "sentence" ? variants.slice(0, 1) : variants.slice(0, MAX_CANDIDATES);
  return createPortal(
    <div
      className="kt-popover"
      data-translate-card={kind}
      role="listbox"
      aria-label={t("translate.inline.card_label")}
      style={{ left: Math.max(8, anchor.left - 80), top: anchor.top }}
      // The card never takes the focus from the text.
      onMouseDown={(e) => e.preventDefault()}
    >
      {loading ? (
        <span className="kt-popover__loading">{t("translate.inline.translating")}</span>
      ) : error ? (
        <span role="alert">{t("translate.inline.error")}</span>
      ) : (
        <ul className="kt-popover__list">
          {shown.map((v, i) => (
            <li key={`${i}:${v.text}`}>
              <button
                type="button"
                tabIndex={-1}
                role="option"
                aria-selected={focused === i}
                className="kt-popover__item"
                data-first={i === 0}
                data-focused={ringed && focused === i}
                onClick={() => onChoose(v.text)}
              >
                {v.prefixWord ? <span className="kt-muted">{v.prefixWord} </span> : null}
                {v.text}
              </button>
            </li>
          ))}
        </ul>
      )}
      {footer}
    </div>,
    document.body,
  );
}

function SeeAll({ text, from, to }: { text: string; from: number; to: number }) {
  const t = useT();
  return (
    <button
      type="button"
      tabIndex={-1}
      className="kt-popover__item kt-small"
      onClick={() => {
        const editor = editorStore.getState().editorInstance;
        if (editor && !editor.isDestroyed) editor.commands.setTextSelection({ from, to });
        uiStore.getState().setRightPanel("translate");
        requestTranslateRun({ text, from, to });
      }}
    >
      {t("translate.inline.see_all")}
    </button>
  );
}

function Cards({ translator }: { translator: InlineTranslator }) {
  const t = useT();
  const hover = inlineView((s) => s.hover);
  const word = inlineView((s) => s.word);
  const sentence = inlineView((s) => s.sentence);
  const shiftHover = languagePreferences((s) => s.translatorShiftHoverEnabled);
  return (
    <>
      {word?.anchor && (word.result || word.error) ? (
        <Card
          kind="word"
          anchor={word.anchor}
          loading={false}
          error={word.error}
          variants={word.result?.variants ?? []}
          focused={word.focused}
          ringed={word.moved && (word.result?.variants.length ?? 0) > 1}
          onChoose={(text) => translator.choose("word", text)}
          footer={(word.result?.variants.length ?? 0) > 1 ? <SeeAll text={word.text} from={word.from} to={word.to} /> : null}
        />
      ) : null}
      {sentence?.anchor && sentence.status === "ready" && sentence.result ? (
        <Card kind="sentence" anchor={sentence.anchor} loading={false} error={false} variants={sentence.result.variants} focused={0} ringed onChoose={(text) => translator.choose("sentence", text)} />
      ) : null}
      {hover?.anchor && !word ? (
        <Card
          kind="hover"
          anchor={hover.anchor}
          loading={hover.loading}
          error={hover.error}
          variants={hover.result?.variants ?? []}
          focused={null}
          ringed={false}
          onChoose={(text) => translator.choose("hover", text)}
          footer={
            <div className="kt-popover__foot">
              {!hover.instant && shiftHover ? <span className="kt-small kt-muted">{t("translate.inline.shift_hint")}</span> : <span />}
              {(hover.result?.variants.length ?? 0) > 1 ? <SeeAll text={hover.text} from={hover.from} to={hover.to} /> : null}
            </div>
          }
        />
      ) : null}
    </>
  );
}

function useTranslator(): InlineTranslator | null {
  const queryClient = useQueryClient();
  const editor = useEditorStore((s) => s.editorInstance);
  const userId = authStore((s) => s.user?.id ?? null);
  const profileNative = authStore((s) => s.user?.nativeLanguage ?? null);
  const profileTarget = authStore((s) => s.user?.targetLanguage ?? null);
  const panelSource = translateStore((s) => s.sourceTranslationLanguage);
  const panelTarget = useEditorStore((s) => s.targetTranslationLanguage);
  const onDocument = uiStore((s) => s.activeSurface?.kind === "document");
  const enabled = languagePreferences((s) => s.translatorInlineEnabled);
  const moduleState = useToolState("translate");
  const active = Boolean(editor) && onDocument && enabled && moduleState !== "off";
  const [translator, setTranslator] = useState<InlineTranslator | null>(null);
  const languages = translationLanguages();

  useEffect(() => {
    if (!active || !editor || editor.isDestroyed) return;
    const translator = new InlineTranslator(editor, {
      translate: cardTranslate(queryClient),
      settings: () => {
        const prefs = languagePreferences.getState();
        const { native, target } = translationLanguages();
        return {
          native,
          target,
          tooltips: prefs.translatorInlineTooltipEnabled,
          typing: prefs.translatorTypingTranslationEnabled,
          sentences: prefs.translatorNativeSentenceEnabled,
          shiftHover: prefs.translatorShiftHoverEnabled,
          doubleClick: prefs.translatorDoubleClickEnabled,
          autoReplace: prefs.translatorReplaceBehavior === "auto",
          layerOn: highlightLayerStore.getState().highlightLayers.translate,
        };
      },
      grammarActive: () => editorStore.getState().activeGrammarErrorId !== null,
      openInPanel: (range, tooLong) => {
        if (!editor.isDestroyed) editor.commands.setTextSelection({ from: range.from, to: range.to });
        uiStore.getState().setRightPanel("translate");
        if (tooLong) {
          warnTooLong();
          return;
        }
        requestTranslateRun(range);
      },
    });
    setTranslator(translator);
    void loadLatinWordLists().then(() => translator.refresh());
    return () => {
      translator.dispose();
      setTranslator((current) => (current === translator ? null : current));
    };
  }, [active, editor, userId, queryClient]);

  // The translator reads the languages when it needs them; a change (the profile or the
  // panel's choice arriving after the editor) only closes the old pair's cards. Building a
  // new translator instead would forget where the pointer rests, and Shift would do nothing.
  const languagesKey = [profileNative, profileTarget, panelSource, panelTarget, languages.native, languages.target].join("|");
  const shownLanguages = useRef<string | null>(null);
  useEffect(() => {
    if (!translator) return;
    if (shownLanguages.current !== null && shownLanguages.current !== languagesKey) translator.languagesChanged();
    shownLanguages.current = languagesKey;
  }, [translator, languagesKey]);
  return active ? translator : null;
}

export function InlineTranslationHost() {
  const translator = useTranslator();
  return translator ? <Cards translator={translator} /> : null;
}

export default InlineTranslationHost;
