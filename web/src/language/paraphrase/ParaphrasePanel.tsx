// The right-panel module "paraphrase": the selection (or a handed-over passage, or text
// typed into the field) rewritten in one of seven modes, offered as variants that
// replace the source as a proposed edit, go below it or are copied; and the synonyms
// tab for one word.
import { useEffect, useRef, useState } from "react";
import type { Editor } from "@tiptap/core";
import { Copy, Lock } from "lucide-react";
import { useMutation } from "@tanstack/react-query";
import { useT } from "../../core/i18n/useT.ts";
import { useRotatingMessage } from "../workingMessage.ts";
import { isApiError } from "../../core/api/apiError.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { offersHumanize } from "../../core/brand/brands.ts";
import { queryClient } from "../../core/api/queryClient.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import { textBetween } from "../../editor/core/plainText.ts";
import { isSingleWord } from "../../editor/plainTextContent.ts";
import { authorshipMeta } from "../../editor/core/transactionMeta.ts";
import { openUpgradeModal, useQuota } from "../../billing/index.ts";
import { Button } from "../../ui/Button.tsx";
import { Badge } from "../../ui/basics.tsx";
import { SelectionField } from "../../ui/panelPieces.tsx";
import { languagePreferences } from "../preferences.ts";
import { copyText } from "../translate/copyText.ts";
import { MODES, cleanVariant, isMode, modeAllowed, paraphraseBatch, quotaAmount, variantsCount, type Mode } from "./rules.ts";
import { failureKey, postParaphrase, type ParaphraseResult } from "./paraphraseClient.ts";
import { clearParaphraseSnapshot, paraphraseStore, type ParaphraseTab } from "./paraphraseStore.ts";
import { SynonymsTab, SELECTION_SETTLE_MS } from "./SynonymsTab.tsx";
import "../translate/translate.css";
import "./paraphrase.css";

const WORKING_KEYS = ["module.working.reading", "module.working.rewriting", "module.working.choosing_words", "module.working.polishing"];
const FIELD_LIMIT = 5000;
const SHOWN_SOURCE = 280;

/** What the newest successful run may act on: same writer, document and editor, the range still holding the text. */
interface ApplyContext {
  owner: string | null;
  documentId: string | null;
  editor: Editor;
  text: string;
  from: number;
  to: number;
  mode: Mode;
}

type Outcome = "proposed" | "inserted" | "stale" | "refused";

function rangeHolds(editor: Editor, from: number, to: number, text: string): boolean {
  if (to > editor.state.doc.content.size) return false;
  return textBetween(editor.state.doc, from, to, "\n").trim() === text.trim();
}

function mayApply(context: ApplyContext | null): context is ApplyContext {
  if (!context || context.editor.isDestroyed || !context.editor.isEditable) return false;
  const store = editorStore.getState();
  return (
    store.editorInstance === context.editor &&
    store.documentId === context.documentId &&
    (authStore.getState().user?.id ?? null) === context.owner &&
    uiStore.getState().activeSurface?.kind === "document"
  );
}

function applyVariant(context: ApplyContext | null, variant: string): Outcome {
  if (!mayApply(context)) return "refused";
  const { editor, from, to } = context;
  if (from === to) {
    editor.view.dispatch(editor.state.tr.insertText(variant, from).setMeta(authorshipMeta("paraphrase"), true));
    return "inserted";
  }
  if (!rangeHolds(editor, from, to, context.text)) return "stale";
  const batch = paraphraseBatch(editor.state.doc, { from, to }, variant, context.mode, context.documentId);
  if (!batch) return "refused";
  editor.commands.addCowriterEditBatch(batch);
  return "proposed";
}

function insertBelow(context: ApplyContext | null, variant: string): Outcome {
  if (!mayApply(context)) return "refused";
  const { editor, from, to } = context;
  if (from !== to && !rangeHolds(editor, from, to, context.text)) return "stale";
  const { schema } = editor.state;
  const lineBreak = schema.nodes.hardBreak?.create() ?? schema.text(" ");
  editor.view.dispatch(editor.state.tr.insert(to, [lineBreak, schema.text(variant)]).setMeta(authorshipMeta("paraphrase"), true));
  return "inserted";
}

function ModePicker({ mode, plan, onPick }: { mode: Mode; plan: unknown; onPick(mode: Mode): void }) {
  const t = useT();
  // A brand whose assistant avoids the word does not offer the mode.
  const humanize = offersHumanize(useBrand());
  return (
    <div className="kp-modes" role="radiogroup" aria-label={t("paraphrase.mode_label")}>
      {MODES.filter((m) => m !== "humanize" || humanize).map((m) => {
        const locked = !modeAllowed(plan, m);
        return (
          <button
            key={m}
            type="button"
            role="radio"
            aria-checked={m === mode}
            className="kp-mode"
            data-mode={m}
            data-locked={locked ? "" : undefined}
            title={t(`paraphrase.mode.${m}.desc`)}
            onClick={() => onPick(m)}
          >
            <span className="kp-mode__label">
              {locked ? <Lock size={11} aria-label={t("paraphrase.mode_locked")} /> : null} {t(`paraphrase.mode.${m}`)}
            </span>
            <span className="kp-mode__desc">{t(`paraphrase.mode.${m}.desc`)}</span>
          </button>
        );
      })}
    </div>
  );
}

function LockedBanner() {
  const t = useT();
  return (
    <div className="kp-banner" role="alert" data-paraphrase-locked="">
      <strong>{t("paraphrase.mode_locked_title")}</strong>
      <p className="kt-small">{t("paraphrase.mode_locked_desc")}</p>
      <Button size="xs" variant="brand" onClick={() => openUpgradeModal("quota_exceeded", { feature: "rewrite" })}>
        {t("paraphrase.mode_locked_cta")}
      </Button>
    </div>
  );
}

function ParaphraseRunTab() {
  const t = useT();
  const editor = useEditorStore((s) => s.editorInstance);
  const documentId = useEditorStore((s) => s.documentId);
  const selectionEmpty = useEditorStore((s) => s.selectionEmpty);
  const selectedText = useEditorStore((s) => s.selectedText);
  const onDocument = uiStore((s) => s.activeSurface?.kind === "document");
  const profile = authStore((s) => s.user);
  const tick = paraphraseStore((s) => s.paraphraseRunTick);
  const snapshot = paraphraseStore((s) => s.paraphraseRunSourceSnapshot);
  const defaultMode = languagePreferences((s) => s.paraphraseDefaultMode);
  const quota = useQuota();
  const plan = profile?.plan ?? "free";
  const [mode, setMode] = useState<Mode>(() => (isMode(defaultMode) && modeAllowed(plan, defaultMode) ? defaultMode : "standard"));
  const [typed, setTyped] = useState("");
  const [answer, setAnswer] = useState<ParaphraseResult | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const applyContext = useRef<ApplyContext | null>(null);
  const generation = useRef(0);
  const mutation = useMutation({ mutationFn: postParaphrase });
  const working = useRotatingMessage(mutation.isPending, WORKING_KEYS);

  const selectionText = !selectionEmpty ? selectedText.trim() : "";
  const sourceText = selectionText || snapshot?.text.trim() || "";
  const text = sourceText || typed.trim().slice(0, FIELD_LIMIT);
  const enoughQuota = quota.canUse("rewrite", quotaAmount(text));

  const clear = () => {
    setAnswer(null);
    setFailure(null);
    applyContext.current = null;
  };

  const run = (runText: string, runMode: Mode) => {
    if (runText.trim() === "") return clear();
    const user = authStore.getState().user;
    if (!modeAllowed(user?.plan ?? "free", runMode)) {
      openUpgradeModal("general");
      return;
    }
    const mine = ++generation.current;
    const owner = user?.id ?? null;
    const currentEditor = editorStore.getState().editorInstance;
    const doc = editorStore.getState().documentId;
    const snap = paraphraseStore.getState().paraphraseRunSourceSnapshot;
    const sel = currentEditor && !currentEditor.state.selection.empty ? currentEditor.state.selection : null;
    const range = sel
      ? { from: sel.from, to: sel.to }
      : snap
        ? { from: Math.min(snap.from, snap.to), to: Math.max(snap.from, snap.to) }
        : currentEditor
          ? { from: currentEditor.state.selection.head, to: currentEditor.state.selection.head }
          : null;
    setFailure(null);
    mutation.mutate(
      { text: runText, mode: runMode, variants_count: variantsCount(user?.plan, user?.tierBoost, runMode) },
      {
        onSuccess: (result) => {
          const now = editorStore.getState();
          if (mine !== generation.current || (authStore.getState().user?.id ?? null) !== owner || now.documentId !== doc) return;
          setAnswer(result);
          applyContext.current = currentEditor && range ? { owner, documentId: doc, editor: currentEditor, text: runText, from: range.from, to: range.to, mode: runMode } : null;
          void queryClient.invalidateQueries({ queryKey: queryKeys.user.quota });
        },
        onError: (error) => {
          if (mine !== generation.current) return;
          const status = isApiError(error) ? error.status : -1;
          if (status === 402) {
            void queryClient.invalidateQueries({ queryKey: queryKeys.user.quota });
            openUpgradeModal("quota_exceeded", { feature: "rewrite" });
          } else if (status === 403) openUpgradeModal("general");
          setFailure(failureKey(error));
        },
      },
    );
  };

  // A handed-over run (a key, a menu), also one raised before the panel's code loaded: once, in a microtask.
  useEffect(() => {
    if (tick === paraphraseStore.getState().consumedRunTick) return;
    paraphraseStore.setState({ consumedRunTick: tick });
    const override = paraphraseStore.getState().paraphraseRunSourceSnapshot?.modeOverride;
    if (override) setMode(override);
    queueMicrotask(() => {
      const s = paraphraseStore.getState().paraphraseRunSourceSnapshot;
      const ed = editorStore.getState().editorInstance;
      const selected = ed && !ed.state.selection.empty ? textBetween(ed.state.doc, ed.state.selection.from, ed.state.selection.to, "\n").trim() : "";
      const runText = selected || s?.text.trim() || "";
      if (runText) run(runText, override ?? mode);
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tick]);

  // Another writer or document: results belong to the old one.
  useEffect(() => clear(), [profile?.id, documentId]);

  const pickMode = (m: Mode) => {
    if (!modeAllowed(authStore.getState().user?.plan ?? "free", m)) {
      // Nothing is sent: the writer sees what the mode needs.
      openUpgradeModal("general");
      return;
    }
    setMode(m);
  };

  const act = (outcome: Outcome) => {
    if (outcome === "stale") addNotification({ type: "warning", title: t("modules.apply_stale_title"), message: t("modules.apply_stale_message") });
    else if (outcome === "proposed" || outcome === "inserted") {
      clear();
      clearParaphraseSnapshot();
    }
  };

  const canApply = onDocument && Boolean(editor);
  const ranged = applyContext.current ? applyContext.current.from !== applyContext.current.to : false;
  const failedLocked = failure === "paraphrase.mode_locked_title";

  return (
    <div className="kt-tab" data-paraphrase-tab="">
      <p className="kt-small kt-muted">{t("module.paraphrase_hint")}</p>
      <span className="kt-label">{t("paraphrase.mode_label")}</span>
      <ModePicker mode={mode} plan={plan} onPick={pickMode} />
      <SelectionField
        label={t("paraphrase.passage_label")}
        value={typed}
        onChange={(v) => setTyped(v.slice(0, FIELD_LIMIT))}
        onSubmit={() => run(text, mode)}
        canSubmit={text !== "" && enoughQuota && modeAllowed(plan, mode)}
        busy={mutation.isPending}
        placeholder={t("paraphrase.manual_input_placeholder")}
        sourceText={sourceText ? sourceText.slice(0, SHOWN_SOURCE) : undefined}
        submitHint={sourceText ? undefined : t("paraphrase.run")}
        newLineHint={sourceText ? undefined : t("module.field.new_line")}
        pendingLabel={working}
      />
      {sourceText ? (
        <Button size="xs" variant="brand" disabled={mutation.isPending || !enoughQuota} onClick={() => run(text, mode)} data-paraphrase-run="">
          {t("paraphrase.run")}
        </Button>
      ) : null}
      {text !== "" && !enoughQuota ? (
        <p className="kt-small kt-warning" data-paraphrase-quota="">
          {t("paraphrase.not_enough_quota")}{" "}
          <button type="button" className="kp-link" onClick={() => openUpgradeModal("quota_exceeded", { feature: "rewrite" })}>
            {t("sidebar.logo_menu.upgrade_plan")}
          </button>
        </p>
      ) : null}
      {mutation.isPending ? <p className="kt-small kt-muted" aria-live="polite">{working}</p> : null}
      {failedLocked ? <LockedBanner /> : failure ? <p className="kt-small kt-warning" role="alert">{t(failure)}</p> : null}
      {answer && !mutation.isPending ? (
        <section className="kt-result" aria-label={t("paraphrase.variants_label")} data-paraphrase-result="">
          <header className="kt-result__head">
            <span className="kt-label">{t("paraphrase.variants_label")}</span>
            <span className="kt-actions">
              <Button size="xxs" variant="ghost" onClick={() => run(text, mode)} disabled={text === ""}>
                {t("paraphrase.regenerate_all")}
              </Button>
              <Button size="xxs" variant="ghost" onClick={() => (clear(), setTyped(""))}>
                {t("paraphrase.clear")}
              </Button>
            </span>
          </header>
          {answer.partial ? (
            <p className="kt-small kt-warning" data-paraphrase-partial="">
              {t("paraphrase.partial_notice", { processed: String(answer.partial.processedWords), total: String(answer.partial.totalWords) })}{" "}
              <button type="button" className="kp-link" onClick={() => openUpgradeModal("quota_exceeded", { feature: "rewrite" })}>
                {t("paraphrase.partial_cta")}
              </button>
            </p>
          ) : null}
          <p className="kt-small kt-muted">{t("paraphrase.variant_hint")}</p>
          <ol className="kt-variants">
            {answer.variants.map((v, i) => {
              const clean = cleanVariant(v.text);
              return (
                <li key={`${i}:${v.text}`} className="kt-variant" data-paraphrase-variant={clean}>
                  <p className="kt-variant__text">{clean}</p>
                  <span className="kt-actions">
                    {canApply ? (
                      <Button size="xxs" variant="soft_primary" onClick={() => act(applyVariant(applyContext.current, clean))}>
                        {t("paraphrase.use")}
                      </Button>
                    ) : null}
                    {canApply && ranged ? (
                      <Button size="xxs" variant="ghost" onClick={() => act(insertBelow(applyContext.current, clean))}>
                        {t("paraphrase.insert_below")}
                      </Button>
                    ) : null}
                    <Button size="xxs" variant="ghost" onClick={() => void copyText(clean, t)} leadingIcon={<Copy size={12} aria-hidden="true" />}>
                      {t("paraphrase.copy")}
                    </Button>
                  </span>
                </li>
              );
            })}
          </ol>
        </section>
      ) : null}
    </div>
  );
}

export function ParaphrasePanel() {
  const t = useT();
  const tab = paraphraseStore((s) => s.paraphraseActiveTab);
  const synonymsOn = useRuntimeConfig().synonymsEnabled;
  const active: ParaphraseTab = synonymsOn ? tab : "paraphrase";
  const selectedText = useEditorStore((s) => s.selectedText);
  const selectionEmpty = useEditorStore((s) => s.selectionEmpty);
  const selectionFrom = useEditorStore((s) => s.selectionFrom);
  const selectionTo = useEditorStore((s) => s.selectionTo);

  // A settled selection picks the tab: one word looks for synonyms, more is paraphrased.
  useEffect(() => {
    if (selectionEmpty || !synonymsOn) return;
    const timer = setTimeout(() => {
      paraphraseStore.setState({ paraphraseActiveTab: isSingleWord(selectedText.trim()) ? "synonyms" : "paraphrase" });
    }, SELECTION_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [selectedText, selectionEmpty, selectionFrom, selectionTo, synonymsOn]);

  return (
    <div className="kt-panel" data-paraphrase-panel="">
      {synonymsOn ? (
        <div className="kt-tabs" role="tablist">
          {(["paraphrase", "synonyms"] as const).map((id) => (
            <button key={id} type="button" role="tab" aria-selected={active === id} className="kt-tabs__tab" onClick={() => paraphraseStore.setState({ paraphraseActiveTab: id })}>
              {t(id === "paraphrase" ? "paraphrase.tab_paraphrase" : "paraphrase.tab_synonyms")}
            </button>
          ))}
        </div>
      ) : null}
      {active === "synonyms" ? <SynonymsTab /> : <ParaphraseRunTab />}
    </div>
  );
}

export default ParaphrasePanel;
