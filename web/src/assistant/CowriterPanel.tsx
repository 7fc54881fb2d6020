// The right-rail module "cowriter": the chat with the assistant about the open
// document. It binds the document's session, shows the stored thread and the run that
// is streaming (reasoning, text, tool cards, questions, offers), and sends from the
// composer through the run client. Edits the assistant proposes reach the document as
// a batch shown in place; the review bar accepts or rejects them. The assistant page
// hosts the same panel for chats without a document ("library" chats): no editor, the
// page's session, research mode and sources in the scope pill.
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useStore } from "zustand";
import { Copy, Plus, Sparkles, X } from "lucide-react";
import { apiClient } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { addNotification } from "../core/ui/toastStore.ts";
import { useEditorStore } from "../editor/editorStore.ts";
import { featureState, nextPlanUp, openUpgradeModal, planNameKey, useBillingSwitches, useQuota } from "../billing/index.ts";
import { trackEvent } from "../core/analytics/analytics.ts";
import { displayEvents } from "./cards/choice.ts";
import { ToolCards } from "./cards/ToolCard.tsx";
import { Composer, type ComposerSubmit } from "./composer/Composer.tsx";
import { cowriterDraftStore } from "./draftStore.ts";
import { runErrorDisplayText } from "./runErrors.ts";
import { cowriterRunStore, type AssistantQuestion, type ContextReport } from "./runStore.ts";
import { cowriterKeys, useSessionDetail, useSessionList, type CowriterMessage } from "./sessions.ts";
import { skillDisplayText, useSkills } from "./skills/skills.ts";
import { answerHtml } from "./thread/markdown.ts";
import { useTypewriter } from "./thread/typewriter.ts";
import { useAiTier } from "./tier.ts";
import { useCowriterRun } from "./useCowriterRun.ts";
import { PlanHost } from "./plan/PlanHost.tsx";
import { HistoryMenu } from "./history/HistoryMenu.tsx";
import { ProviderBadge } from "./tiers/ProviderBadge.tsx";
import type { RunAnchor } from "./runClient.ts";
import { AddMenu, ContextBar, ScopePill, SentAttachments, SentScope } from "./chat/ComposerTools.tsx";
import { continuation } from "./chat/continuation.ts";
import { useChatScope } from "./chat/useChatScope.ts";
import { libraryScopeLabelKey, librarySend } from "./chat/libraryChat.ts";
import { MAX_IMAGES, useComposerAttachments } from "./composer/attachments.ts";
import "./cowriter.css";
import "./chat/composerTools.css";

const TOUCHPOINT_SENT_KEY = "kestro_cowriter_intro_seen";
const MAX_TABS = 3;

interface PendingMessage {
  text: string;
  context?: unknown;
  anchorText?: string;
  images?: string[];
}

function reportIntroSeen(): void {
  try {
    if (sessionStorage.getItem(TOUCHPOINT_SENT_KEY)) return;
    sessionStorage.setItem(TOUCHPOINT_SENT_KEY, "1");
  } catch {
    // Storage refused: report anyway, the server keeps it idempotent.
  }
  void apiClient.post(apiEndpoints.onboarding.touchpoint, { touchpoint: "cowriter_intro_seen" }).catch(() => {});
}

function clip(text: string, max: number): string {
  return text.length > max ? text.slice(0, max) + "…" : text;
}

function Bubble({ message }: { message: CowriterMessage }) {
  const t = useT();
  const html = useMemo(() => (message.role === "user" ? "" : answerHtml(message.content ?? "", t("cowriter.thread.image"))), [message, t]);
  const cards = useMemo(() => displayEvents(Array.isArray(message.toolEvents) ? message.toolEvents : []), [message.toolEvents]);
  if (message.role === "user") {
    return (
      <div className="cw-msg cw-msg--user" data-role="user">
        <p>{message.content}</p>
        <SentScope context={message.context} />
        <SentAttachments attachments={message.attachments} />
      </div>
    );
  }
  const copy = () => {
    void navigator.clipboard?.writeText(message.content ?? "").then(() => addNotification({ type: "success", title: t("cowriter.thread.copied") }), () => {});
  };
  return (
    <div className="cw-msg cw-msg--assistant" data-role="assistant">
      {cards.length > 0 && <ToolCards items={cards} />}
      {message.content && <div className="cw-markdown" dangerouslySetInnerHTML={{ __html: html }} />}
      <button type="button" className="cw-msg__copy" aria-label={t("cowriter.thread.copy")} onClick={copy}>
        <Copy size={12} aria-hidden />
      </button>
    </div>
  );
}

function QuestionCard({ question, onAnswer }: { question: AssistantQuestion; onAnswer(text: string): void }) {
  const t = useT();
  const [chosen, setChosen] = useState<string[]>([]);
  const [other, setOther] = useState<string | null>(null);
  const labelOf = (value: string) => question.options.find((o) => o.value === value)?.label ?? value;
  return (
    <section className="cw-card cw-question" aria-label={question.question}>
      {question.header && <span className="cw-tag">{question.header}</span>}
      <p className="cw-card__body">{question.question}</p>
      <ol className="cw-question__options">
        {question.options.map((o) => (
          <li key={o.value}>
            {question.multiSelect ? (
              <label>
                <input
                  type="checkbox"
                  checked={chosen.includes(o.value)}
                  onChange={(e) => setChosen((c) => (e.target.checked ? [...c, o.value] : c.filter((v) => v !== o.value)))}
                />{" "}
                {o.label}
              </label>
            ) : (
              <button type="button" className="cw-card__action" onClick={() => onAnswer(o.label)}>
                {o.label}
              </button>
            )}
            {o.description && <small>{o.description}</small>}
          </li>
        ))}
      </ol>
      {question.multiSelect && (
        <p>
          {chosen.length > 0 ? t("cowriter.question.selected", { n: chosen.length }) : t("cowriter.question.select_prompt")}{" "}
          <button type="button" className="cw-card__action" disabled={chosen.length === 0} onClick={() => onAnswer(chosen.map(labelOf).join(", "))}>
            {t("cowriter.question.confirm")}
          </button>
        </p>
      )}
      {question.allowOther &&
        (other === null ? (
          <button type="button" className="cw-card__action" onClick={() => setOther("")}>
            {t("cowriter.question.other")}
          </button>
        ) : (
          <form
            className="cw-question__other"
            onSubmit={(e) => {
              e.preventDefault();
              if (other.trim()) onAnswer(other.trim());
            }}
          >
            <input autoFocus value={other} placeholder={t("cowriter.question.other_placeholder")} onChange={(e) => setOther(e.target.value)} />
            <button type="submit" className="cw-card__action" disabled={!other.trim()}>
              {t("cowriter.question.send")}
            </button>
          </form>
        ))}
    </section>
  );
}

function ContextMeter({ report }: { report: ContextReport }) {
  const t = useT();
  if (!(report.ceilingTokens > 0)) return null;
  const ratio = Math.min(1, Math.max(0, report.usedTokens / report.ceilingTokens));
  const lost = report.history.droppedMessages > 0 || (report.document !== null && report.document.includedChars < report.document.totalChars);
  const state = lost ? "lost" : ratio >= 0.7 ? "warning" : "calm";
  const n = (v: number) => v.toLocaleString();
  const free = Math.max(0, report.ceilingTokens - report.usedTokens) * 4;
  const history = report.history;
  return (
    <details className={`cw-meter cw-meter--${state}`} data-state={state}>
      <summary>{t(lost ? "cowriter.context.trigger_loss" : "cowriter.context.trigger", { percent: Math.round(ratio * 100) })}</summary>
      <dl>
        <dt>{t("cowriter.context.document")}</dt>
        <dd>
          {report.document === null
            ? t("cowriter.context.sources_none")
            : report.document.includedChars < report.document.totalChars
              ? t("cowriter.context.document_partial", { included: n(report.document.includedChars), total: n(report.document.totalChars) })
              : t("cowriter.context.document_full")}
        </dd>
        <dt>{t("cowriter.context.history")}</dt>
        <dd>
          {history.droppedMessages > 0
            ? t("cowriter.context.history_partial", { included: history.includedMessages, total: history.includedMessages + history.droppedMessages, dropped: history.droppedMessages })
            : t("cowriter.context.history_all", { n: history.includedMessages })}
        </dd>
        <dt>{t("cowriter.context.sources")}</dt>
        <dd>{report.refsChars > 0 ? n(report.refsChars) : t("cowriter.context.sources_none")}</dd>
        <dt>{t("cowriter.context.system")}</dt>
        <dd>{n(report.systemChars)}</dd>
        <dt>{t("cowriter.context.free")}</dt>
        <dd>{n(free)}</dd>
      </dl>
      {lost && history.droppedMessages > 0 && <p className="cw-card__note">{t("cowriter.context.loss_history", { n: history.droppedMessages })}</p>}
    </details>
  );
}

const DOCUMENT_SUGGESTIONS = ["continue", "academic", "flow", "summarize", "grammar"] as const;
const LIBRARY_SUGGESTION_GROUPS = [
  ["cowriter.panel.suggest.group.library", ["lib-summary", "lib-themes", "lib-compare"]],
  ["cowriter.panel.suggest.group.more", ["lib-gaps", "lib-cite"]],
] as const;
// Suggestions that need the writer's words after them go into the draft instead of sending.
const LIBRARY_PREFILLS: readonly string[] = ["lib-cite"];

/** The assistant page's chat without a document. */
export interface LibraryChatHost {
  /** The route's session; null for a new chat. */
  sessionId: string | null;
  /** The chat's first message created its session (the page puts it in the address). */
  onSessionChange(id: string): void;
  /** Shown in place of the empty thread of a new chat. */
  home?: ReactNode;
}
const EMPTY_SUGGESTIONS = ["own-grammar", "outline"] as const;

export function CowriterPanel({ library }: { library?: LibraryChatHost } = {}) {
  const t = useT();
  const queryClient = useQueryClient();
  const editorHere = useEditorStore((s) => s.editorInstance);
  const openDocumentId = useEditorStore((s) => s.documentId);
  const editor = library ? null : editorHere;
  const documentId = library ? null : openDocumentId;
  const wordCount = useEditorStore((s) => s.wordCount);
  const userId = authStore((s) => s.user?.id ?? null);
  const plan = authStore((s) => s.user?.plan ?? "free");
  const run = useCowriterRun(editor);
  const { tier, displayTier } = useAiTier();
  const skills = useSkills();
  const quota = useQuota();
  const { checkoutEnabled } = useBillingSwitches();
  const draft = useStore(cowriterDraftStore, (s) => s.draftText);
  const draftMode = useStore(cowriterDraftStore, (s) => s.draftModeOverride);
  const researchMode = useStore(cowriterDraftStore, (s) => s.researchMode);
  const researchSources = useStore(cowriterDraftStore, (s) => s.researchSources);
  const [pending, setPending] = useState<PendingMessage | null>(null);
  const list = useSessionList({ documentId });
  const sessionId = run.pinnedSessionId(documentId);
  const detail = useSessionDetail(sessionId);

  useEffect(() => reportIntroSeen(), []);

  const attachments = useComposerAttachments({ sessionId, t });
  const documentTitle = useEditorStore((s) => s.documentTitle);
  const scope = useChatScope({
    documentId,
    documentTitle,
    t,
    streaming: run.isStreaming,
    onContinue: (request) => {
      if (!editor || editor.isDestroyed) return;
      const next = continuation(editor, request, t);
      void send({ prompt: next.prompt, skill: null, params: {}, fromSuggestion: true, continueAnchor: next.anchor, skillId: "continue" });
    },
  });

  // A library chat shows the page's session; the first message of a new chat creates one,
  // which the page then takes into its address.
  const librarySessionId = library?.sessionId ?? null;
  useEffect(() => {
    if (!library) return;
    const store = cowriterRunStore.getState();
    if (store.pinnedSessionId(null) !== librarySessionId) store.setSessionId(librarySessionId, null);
  }, [librarySessionId]); // eslint-disable-line react-hooks/exhaustive-deps
  const onLibrarySession = library?.onSessionChange;
  useEffect(() => {
    if (!onLibrarySession) return;
    const now = cowriterRunStore.getState().pinnedSessionId(null);
    if (now && now !== librarySessionId) onLibrarySession(now);
  }, [sessionId, librarySessionId, onLibrarySession]);

  // Binding: the carried session first, else the document's newest open session.
  const boundFor = useRef<string | null>(null);
  useEffect(() => {
    if (!documentId) return;
    const store = cowriterRunStore.getState();
    if (boundFor.current !== documentId) {
      boundFor.current = documentId;
      store.clearPendingPlan();
      const carried = store.takeCarriedSession(documentId);
      if (carried) {
        store.setSessionId(carried.sessionId, documentId);
        return;
      }
    }
    if (store.pinnedSessionId(documentId) || list.isLoading) return;
    const first = list.sessions.find((s) => !s.archivedAt && s.documentId === documentId);
    if (first) store.setSessionId(first.id, documentId);
  }, [documentId, list.isLoading, list.sessions]);

  // After a run: re-read the thread and the list, then drop the pending message.
  const wasStreaming = useRef(run.isStreaming);
  useEffect(() => {
    const ended = wasStreaming.current && !run.isStreaming;
    wasStreaming.current = run.isStreaming;
    if (!ended) return;
    void (async () => {
      if (sessionId) {
        await queryClient.invalidateQueries({ queryKey: cowriterKeys.all });
        if (documentId) void queryClient.invalidateQueries({ queryKey: ["citations", documentId] });
        cowriterRunStore.getState().clearContractNotice();
        setPending(null);
      } else if (!cowriterRunStore.getState().error) {
        setPending(null);
      }
    })();
  }, [run.isStreaming, sessionId, documentId, queryClient]);

  const usage = quota.data?.features?.cowriter;
  const quotaState = featureState(usage) ?? (run.errorCode === "quota_exceeded" ? "exhausted" : run.errorCode === "feature_not_available" ? "unavailable" : null);
  const blocked = quotaState !== null;

  const send = async (submit: ComposerSubmit & { fromSuggestion?: boolean; continueAnchor?: RunAnchor | null; skillId?: string }) => {
    if ((!documentId && !library) || blocked) return;
    const prompt = submit.prompt.trim();
    const skill = submit.skill;
    const store = useEditorStore.getState();
    // Only while the editor shows this document: the passage sent from the editor, else
    // the selection for a skill that works on one.
    const editorHere = editor !== null && !editor.isDestroyed && store.documentId === documentId;
    let anchor: RunAnchor | undefined;
    const chatAnchor = scope.anchor;
    if (submit.continueAnchor !== undefined) {
      if (editorHere && submit.continueAnchor) anchor = submit.continueAnchor;
    } else if (editorHere && chatAnchor) {
      anchor = { kind: "selection", from: chatAnchor.from, to: chatAnchor.to, text: chatAnchor.text };
      scope.clearAnchor();
    } else if (editorHere && skill?.requiresSelection && !store.selectionEmpty && store.selectedText.trim() !== "") {
      anchor = { kind: "selection", from: store.selectionFrom, to: store.selectionTo, text: store.selectedText };
    }
    const files = submit.fromSuggestion ? { imageIds: [], previews: [], word: null } : attachments.takeForSend();
    setPending({
      text: prompt || (skill ? skillDisplayText(skill, submit.params) : ""),
      context: scope.context,
      ...(anchor && anchor.text ? { anchorText: clip(anchor.text, 60) } : {}),
      ...(files.previews.length > 0 ? { images: files.previews } : {}),
    });
    if (!submit.fromSuggestion) cowriterDraftStore.getState().setDraftText("");
    const inLibrary = library
      ? librarySend({ researchMode, researchSources }, { skillSlug: skill?.slug ?? submit.skillId ?? null, draftMode: submit.fromSuggestion ? null : draftMode })
      : null;
    const mode = inLibrary ? inLibrary.mode : (skill?.mode ?? (submit.fromSuggestion ? undefined : (draftMode ?? "edit")));
    const skillId = inLibrary ? inLibrary.skillId : (skill?.slug ?? submit.skillId ?? null);
    const context = scope.context;
    const attachmentIds = [...files.imageIds, ...(files.word ? [files.word.attachmentId] : [])];
    scope.resetAfterSend();
    await run.runEdit({
      prompt,
      documentId,
      ...(mode ? { mode } : {}),
      ...(tier ? { tier } : {}),
      ...(anchor ? { anchor } : {}),
      ...(skillId ? { skillId } : {}),
      ...(inLibrary ? { sources: inLibrary.sources } : {}),
      ...(skill && Object.keys(submit.params).length > 0 ? { skillParams: submit.params } : {}),
      ...(attachmentIds.length > 0 ? { attachmentIds } : {}),
      ...(files.word?.section ? { attachmentSection: files.word.section } : {}),
      context,
    });
    if (cowriterRunStore.getState().error && /quota|not available|plan/i.test(cowriterRunStore.getState().error ?? "")) {
      void queryClient.invalidateQueries({ queryKey: queryKeys.user.quota });
    }
  };

  const newChat = async () => {
    const created = await list.create(documentId);
    if (created) {
      cowriterRunStore.getState().setSessionId(created.id, documentId);
      setPending(null);
    }
  };

  const tabs = useMemo(() => {
    const open = list.sessions.filter((s) => !s.archivedAt).slice(0, MAX_TABS);
    const current = list.sessions.find((s) => s.id === sessionId);
    return current && !open.some((s) => s.id === current.id) ? [current, ...open] : open;
  }, [list.sessions, sessionId]);

  const closeTab = async (id: string) => {
    await list.archive(id, true);
    if (id === sessionId) {
      const next = list.sessions.find((s) => s.id !== id && !s.archivedAt);
      cowriterRunStore.getState().setSessionId(next?.id ?? null, documentId);
    }
  };

  // The live run shows until its answer is in the stored thread (the pending message goes then).
  const runIsHere = pending !== null || (run.isStreaming && run.runDocumentId === documentId && (documentId !== null || library !== undefined));
  const streamed = useTypewriter(runIsHere ? run.streamingText : "");
  const runCards = useMemo(() => displayEvents(run.toolEvents), [run.toolEvents]);
  const messages = (detail.data?.messages ?? []).filter((m) => !(m.role === "user" && m.content?.startsWith("[PLAN_STEP]")));
  const threadEnd = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    // The page's home stands in the empty thread and is read from its top.
    if (library?.home && messages.length === 0 && !pending && !run.isStreaming) return;
    if (el.scrollHeight - el.scrollTop - el.clientHeight <= 80 + 200) threadEnd.current?.scrollIntoView({ block: "end" });
  }, [streamed, messages.length, runCards.length, pending]);

  if (!documentId && !library) {
    return (
      <div className="cw-panel">
        <p className="cw-empty">{t("cowriter.panel.empty.no_document")}</p>
      </div>
    );
  }

  const showEmpty = messages.length === 0 && !pending && !run.isStreaming;
  const suggestionGroups: ReadonlyArray<readonly [string, readonly string[]]> = library
    ? LIBRARY_SUGGESTION_GROUPS
    : wordCount > 0
      ? [["cowriter.panel.suggest.group.document", DOCUMENT_SUGGESTIONS]]
      : [["cowriter.panel.suggest.group.blank", EMPTY_SUGGESTIONS]];
  const suggest = (id: string) => {
    const prefill = id === "own-grammar" ? t("cowriter.panel.suggest.own-grammar_prefill") : LIBRARY_PREFILLS.includes(id) ? t(`cowriter.panel.suggest.${id}_prompt`) : null;
    if (prefill) {
      const current = cowriterDraftStore.getState().draftText;
      if (!current.startsWith(prefill)) cowriterDraftStore.getState().setDraftText(prefill + current);
      requestAnimationFrame(() => {
        const field = document.querySelector<HTMLTextAreaElement>("[data-cowriter-composer]");
        field?.focus();
        field?.setSelectionRange(field.value.length, field.value.length);
      });
      return;
    }
    void send({ prompt: t(`cowriter.panel.suggest.${id}_prompt`), skill: null, params: {}, fromSuggestion: true });
  };

  const answerQuestion = (text: string) => {
    cowriterRunStore.getState().clearPendingQuestion();
    void send({ prompt: text, skill: null, params: {}, fromSuggestion: true });
  };

  const upsell = run.pendingUpsell;
  const imageLock =
    displayTier === "fluent"
      ? t("cowriter.composer.attach_tier_locked")
      : attachments.images.length >= MAX_IMAGES
        ? t("cowriter.composer.attach_at_capacity", { n: MAX_IMAGES })
        : null;
  const nextPlan = nextPlanUp(plan);
  const error = run.error && !blocked ? runErrorDisplayText(run.error) : null;

  return (
    <div className={library ? "cw-panel cw-panel--library" : "cw-panel"} data-testid="cowriter-panel">
      {library ? (
        <div className="cw-tabs">
          <ProviderBadge module="cowriter" />
        </div>
      ) : (
      <div className="cw-tabs" role="tablist" aria-label={t("cowriter.panel.sessions")}>
        {tabs.map((s) => (
          <span key={s.id} className="cw-tab" role="tab" aria-selected={s.id === sessionId}>
            <button type="button" onClick={() => cowriterRunStore.getState().setSessionId(s.id, documentId)} disabled={run.isStreaming}>
              {s.title.trim() || t("cowriter.history.new")}
            </button>
            <button type="button" className="cw-tab__close" aria-label={t("cowriter.panel.close_tab", { title: s.title || t("cowriter.history.new") })} onClick={() => void closeTab(s.id)}>
              <X size={12} aria-hidden />
            </button>
          </span>
        ))}
        <button type="button" className="cw-tab cw-tab--new" aria-label={t("cowriter.history.new")} title={t("cowriter.history.new")} onClick={() => void newChat()} disabled={run.isStreaming}>
          <Plus size={14} aria-hidden />
        </button>
        <HistoryMenu documentId={documentId} currentSessionId={sessionId} disabled={run.isStreaming} onNewChat={() => void newChat()} />
        <ProviderBadge module="cowriter" />
      </div>
      )}

      <div className="cw-thread" ref={scroller} aria-live="polite">
        {showEmpty &&
          (detail.isLoading ? (
            <div className="cw-skeleton" aria-busy="true" />
          ) : library?.home && !sessionId ? (
            library.home
          ) : (
            <div className="cw-empty">
              <Sparkles size={20} aria-hidden />
              <h3>{t("cowriter.thread.empty_title")}</h3>
              <p>{t(library ? "cowriter.panel.empty.library" : "cowriter.panel.empty.start")}</p>
              {suggestionGroups.map(([group, ids]) => (
                <div key={group}>
                  <h4>{t(group)}</h4>
                  <div className="cw-suggestions">
                    {ids.map((id) => (
                      <button key={id} type="button" className="cw-card__action" disabled={run.isStreaming || blocked} onClick={() => suggest(id)}>
                        {t(`cowriter.panel.suggest.${id}_label`)}
                      </button>
                    ))}
                  </div>
                </div>
              ))}
            </div>
          ))}
        {messages.map((m) => (
          <Bubble key={m.id} message={m} />
        ))}
        {runIsHere && (
          <>
            {pending && (
              <div className="cw-msg cw-msg--user" data-role="user" data-pending>
                <p>{pending.text}</p>
                <SentScope context={pending.context} />
                {pending.anchorText && <span className="cw-chip">“{pending.anchorText}”</span>}
                {pending.images?.map((src) => <img key={src} className="cw-msg__image" src={src} alt="" />)}
              </div>
            )}
            {run.contractNotice && (
              <div className="cw-msg cw-msg--assistant">
                <p>{run.contractNotice.message}</p>
              </div>
            )}
            {run.thinking && (
              <details className="cw-thinking" open={run.streamingText === ""}>
                <summary>{t("cowriter.thread.work_progress")}</summary>
                <p>{run.thinking}</p>
              </details>
            )}
            {runCards.length > 0 && <ToolCards items={runCards} />}
            {(run.isStreaming || pending) && (streamed || run.lastSummary) && (
              <div className="cw-msg cw-msg--assistant" data-testid="cowriter-streaming">
                <div className="cw-markdown" dangerouslySetInnerHTML={{ __html: answerHtml(streamed || run.lastSummary || "", t("cowriter.thread.image")) }} />
              </div>
            )}
            {run.isStreaming && !streamed && !run.thinking && runCards.length === 0 && (
              <p className="cw-thinking-dot" role="status">
                {t("cowriter.thread.thinking")}
              </p>
            )}
          </>
        )}
        <PlanHost sessionId={sessionId} documentId={documentId} editor={editor} tier={tier} messages={messages} />
        {run.pendingQuestion && <QuestionCard question={run.pendingQuestion.question} onAnswer={answerQuestion} />}
        {upsell && checkoutEnabled && (
          <div className="cw-upsell" role="note">
            <span>
              {upsell.capability && ["web_search", "deep_research", "plan_mode", "premium_model", "higher_quota"].includes(upsell.capability)
                ? t(`cowriter.upsell.headline.${upsell.capability}`)
                : (upsell.headline ?? "")}
            </span>
            <button
              type="button"
              className="cw-card__action cw-card__action--primary"
              onClick={() => {
                trackEvent("cowriter.upsell_clicked", { upsellId: upsell.upsellId, variant: upsell.variant, capability: upsell.capability, targetPlan: upsell.targetPlan, source: "cowriter_upsell" });
                openUpgradeModal("cowriter", upsell.targetPlan ? { minPlan: upsell.targetPlan } : {});
              }}
            >
              {t(upsell.targetPlan === "pro" ? "cowriter.upsell.cta.pro" : "cowriter.upsell.cta.spark")}
            </button>
            <button
              type="button"
              className="cw-card__action"
              onClick={() => {
                trackEvent("cowriter.upsell_dismissed", { upsellId: upsell.upsellId, capability: upsell.capability });
                if (sessionId) void apiClient.post(apiEndpoints.cowriter.upsellDismiss, { sessionId, capability: upsell.capability }).catch(() => {});
                cowriterRunStore.getState().clearPendingUpsell();
              }}
            >
              {t("cowriter.upsell.dismiss")}
            </button>
          </div>
        )}
        <div ref={threadEnd} />
      </div>

      {run.contextReport && <ContextMeter report={run.contextReport} />}
      {blocked && (
        <div className="cw-wall" role="alert" data-quota={quotaState}>
          <strong>
            {quotaState === "exhausted" ? t("cowriter.quota.exhausted.title") : t("cowriter.quota.unavailable.title")}
          </strong>
          {quotaState === "exhausted" && usage && usage.limit !== null && (
            <p>{t(usage.period === "day" ? "cowriter.quota.exhausted.body_day" : "cowriter.quota.exhausted.body_month", { count: usage.limit })}</p>
          )}
          {checkoutEnabled && nextPlan && (
            <button type="button" className="cw-card__action cw-card__action--primary" onClick={() => openUpgradeModal("cowriter", { minPlan: nextPlan })}>
              {t("cowriter.quota.upgrade", { plan: t(planNameKey(nextPlan)) })}
            </button>
          )}
          <p className="cw-card__note">{t("cowriter.quota.composer_paused")}</p>
        </div>
      )}
      {error && (
        <div className="cw-alert" role="alert" data-error-code={run.errorCode ?? ""}>
          {error}
        </div>
      )}
      <Composer
        primary
        value={draft}
        onChange={(text) => cowriterDraftStore.getState().setDraftText(text)}
        onSubmit={(submit) => void send(submit)}
        onStop={run.cancel}
        streaming={run.isStreaming}
        disabled={blocked}
        skills={skills}
        label={t("cowriter.composer.label")}
        placeholder={t("cowriter.composer.placeholder")}
        busy={attachments.uploading}
        onFiles={(files) => (imageLock ? attachments.showNotice(imageLock) : attachments.addImages(files))}
        above={
          <ContextBar
            editor={editor}
            mentions={scope.mentions}
            onRemoveMention={scope.removeMention}
            anchor={scope.anchor}
            onRemoveAnchor={scope.clearAnchor}
            attachments={attachments}
          />
        }
        tools={
          <>
            <AddMenu attachments={attachments} attached={scope.attached} onMention={scope.addMention} imageLock={imageLock} disabled={blocked} />
            <ScopePill
              label={library ? t(libraryScopeLabelKey(researchMode)) : scope.label}
              currentLabel={scope.currentLabel}
              wholeLibrary={scope.wholeLibrary}
              canWiden={scope.canWiden}
              onChoose={scope.setWholeLibrary}
              {...(library
                ? {
                    research: {
                      mode: researchMode,
                      sources: researchSources,
                      onMode: cowriterDraftStore.getState().setResearchMode,
                      onToggleSource: cowriterDraftStore.getState().toggleResearchSource,
                    },
                  }
                : {})}
              disabled={run.isStreaming}
            />
          </>
        }
      />
    </div>
  );
}

export default CowriterPanel;
