// One grammar issue: its message, the flagged text struck through, the fixes as chips,
// and the secondary actions. Used in the panel ("card") and in the popover ("plain").
import { useEffect, useRef, useState } from "react";
import DOMPurify from "dompurify";
import { marked } from "marked";
import { EyeOff, PanelRight } from "lucide-react";
import type { Editor } from "@tiptap/core";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import { Button } from "../../ui/Button.tsx";
import { explainGrammar } from "./grammarApi.ts";
import { plainTextSegments } from "./grammarPlainTextMap.ts";
import type { GrammarMatch } from "./scanText.ts";

const EXPLANATION_TAGS = ["p", "strong", "em", "ul", "ol", "li", "code", "blockquote", "br"];

/** Markdown of an explanation as safe HTML: a few text tags, raw HTML dropped. */
export function explanationHtml(markdown: string): string {
  const html = marked.parse(markdown, { async: false, gfm: true, breaks: true, renderer: markdownWithoutHtml }) as string;
  return DOMPurify.sanitize(html, { ALLOWED_TAGS: EXPLANATION_TAGS, ALLOWED_ATTR: [], KEEP_CONTENT: true });
}

const markdownWithoutHtml = new marked.Renderer();
markdownWithoutHtml.html = () => "";

export function issueMessage(message: string, t: (key: string) => string): string {
  return message.trim().toLowerCase() === "possible spelling mistake found." ? t("grammar.message.possible_spelling_mistake") : message;
}

type Explanation = { state: "loading" } | { state: "ready"; html: string } | { state: "error" };

function useExplanation(editor: Editor | null, match: GrammarMatch, language: string) {
  const [explanation, setExplanation] = useState<Explanation | null>(null);
  const abort = useRef<AbortController | null>(null);
  const userId = authStore((s) => s.user?.id ?? null);
  const native = authStore((s) => s.user?.nativeLanguage ?? null);
  const plan = authStore((s) => s.user?.plan ?? "free");
  const documentId = useEditorStore((s) => s.documentId);
  const identity = `${userId}|${native}|${plan}|${documentId}|${match.offset}:${match.length}:${match.rule}|${language}`;

  // A new identity drops what was asked for the old one.
  useEffect(() => {
    return () => {
      abort.current?.abort();
      abort.current = null;
      setExplanation(null);
    };
  }, [identity]);

  // Any change of the text makes an explanation of the old text meaningless.
  useEffect(() => {
    if (!editor) return;
    const onUpdate = ({ transaction }: { transaction: { docChanged: boolean } }) => {
      if (!transaction.docChanged) return;
      abort.current?.abort();
      abort.current = null;
      setExplanation(null);
    };
    editor.on("update", onUpdate);
    return () => void editor.off("update", onUpdate);
  }, [editor]);

  const ask = () => {
    if (!editor) return;
    abort.current?.abort();
    const controller = new AbortController();
    abort.current = controller;
    const text = plainTextSegments(editor.state.doc).text;
    const start = Math.max(0, match.offset - 600);
    setExplanation({ state: "loading" });
    explainGrammar(
      {
        text: text.slice(start, start + 2000),
        ruleMessage: match.message.slice(0, 500),
        tier: "smart",
        ...(language !== "auto" ? { language } : {}),
      },
      controller.signal,
    ).then(
      (reasoning) => {
        if (controller.signal.aborted || abort.current !== controller) return;
        if (plainTextSegments(editor.state.doc).text !== text) return setExplanation(null);
        setExplanation({ state: "ready", html: explanationHtml(reasoning) });
      },
      () => {
        if (!controller.signal.aborted && abort.current === controller) setExplanation({ state: "error" });
      },
    );
  };
  return { explanation, ask, canExplain: plan !== "free" && documentId !== null };
}

export interface IssueCardProps {
  match: GrammarMatch;
  flagged: string;
  editor: Editor | null;
  language: string;
  surface: "card" | "plain";
  active?: boolean;
  onToggle?: () => void;
  focusedIndex?: number;
  /** Alternatives shown before "+N"; unlimited when absent. */
  visibleLimit?: number;
  onApply(replacement: string): void;
  onIgnore(): void;
  onReject(): void;
  onOpenPanel?: () => void;
}

export function IssueCard(props: IssueCardProps) {
  const t = useT();
  const { match, flagged, surface, active = false, focusedIndex = 0 } = props;
  const [expanded, setExpanded] = useState(false);
  const { explanation, ask, canExplain } = useExplanation(props.editor, match, props.language);
  const limit = props.visibleLimit ?? Infinity;
  const shown = expanded ? match.replacements : match.replacements.slice(0, limit);
  const hidden = match.replacements.length - shown.length;

  return (
    <article className="kg-card" data-surface={surface} data-active={active ? "true" : undefined} data-grammar-card={`${match.offset}:${match.length}:${match.rule}`}>
      <div className="kg-card__head">
        {props.onToggle ? (
          <button type="button" className="kg-card__message" aria-expanded={active} onClick={props.onToggle}>
            {issueMessage(match.message, t)}
          </button>
        ) : (
          <p className="kg-card__message">{issueMessage(match.message, t)}</p>
        )}
        <span className="kg-card__icons">
          {props.onOpenPanel ? (
            <Button variant="ghost" size="iconXs" title={t("translate.inline.more")} aria-label={t("translate.inline.more")} onClick={props.onOpenPanel}>
              <PanelRight size={14} aria-hidden="true" />
            </Button>
          ) : null}
          <Button variant="ghost" size="iconXs" title={t("grammar.ignore")} aria-label={t("grammar.ignore")} onClick={props.onIgnore}>
            <EyeOff size={14} aria-hidden="true" />
          </Button>
        </span>
      </div>
      <div className="kg-card__fix">
        <s className="kg-card__flagged" title={flagged}>
          {flagged === "" ? "..." : flagged}
        </s>
        {match.replacements.length > 0 ? (
          <span className="kg-card__chips" role="group" aria-label={t("grammar.apply")}>
            {shown.map((replacement, i) => (
              <button
                key={`${i}:${replacement}`}
                type="button"
                className="kg-chip"
                data-main={i === 0 ? "true" : undefined}
                aria-pressed={i === focusedIndex}
                onClick={() => props.onApply(replacement)}
              >
                {replacement === "" ? t("grammar.remove") : replacement}
              </button>
            ))}
            {hidden > 0 ? (
              <button type="button" className="kg-chip kg-chip--more" onClick={() => setExpanded(true)}>
                +{hidden}
              </button>
            ) : expanded && match.replacements.length > limit ? (
              <button type="button" className="kg-chip kg-chip--more" onClick={() => setExpanded(false)}>
                {t("grammar.less")}
              </button>
            ) : null}
          </span>
        ) : null}
      </div>
      <div className="kg-card__actions">
        {canExplain ? (
          <Button variant="ghost" size="xs" onClick={ask} disabled={explanation?.state === "loading"}>
            {explanation?.state === "loading" ? t("grammar.explain_loading") : t("grammar.explain")}
          </Button>
        ) : null}
        <Button variant="ghost" size="xs" onClick={props.onReject}>
          {t("grammar.reject")}
        </Button>
      </div>
      {explanation?.state === "ready" ? (
        <div className="kg-card__explanation" data-grammar-explanation="" dangerouslySetInnerHTML={{ __html: explanation.html }} />
      ) : explanation?.state === "error" ? (
        <p className="kg-card__explanation kg-muted" role="alert">
          {t("grammar.explain_failed")}
        </p>
      ) : null}
    </article>
  );
}
