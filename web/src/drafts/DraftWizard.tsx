// The draft wizard inline at the top of the editor canvas: describe a topic, get an
// outline to edit or a whole draft, and watch the server write it section by section.
// The server's run is the source of truth; a reload resumes polling and the right view.
import { useEffect, useMemo, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { useStore } from "zustand";
import { ArrowDown, ArrowUp, FileUp, Maximize2, Minimize2, Plus, Trash2, X } from "lucide-react";
import { useT } from "../core/i18n/useT.ts";
import { t as translate } from "../core/i18n/t.ts";
import { useModuleFlags, useRuntimeConfig } from "../core/flags/hooks.ts";
import { uiStore } from "../core/ui/uiStore.ts";
import { trackEvent } from "../core/analytics/analytics.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { apiErrorCode, apiErrorMessage, isApiError } from "../core/api/apiError.ts";
import { addNotification } from "../core/ui/toastStore.ts";
import { documentDetailKey, type DocumentRecord } from "../core/documents/documentTypes.ts";
import { getDocument } from "../core/documents/documentsApi.ts";
import { editorEventBus } from "../editor/editorEventBus.ts";
import { useEditorStore } from "../editor/editorStore.ts";
import { fetchTemplates } from "../editor/slash/SlashMenuView.tsx";
import { Button } from "../ui/Button.tsx";
import { openUpgradeModal, useQuota } from "../billing/index.ts";
import { pickDocx, useWordImport } from "../documents/index.ts";
import { draftsApi, MAX_DRAFT_PROMPT, type DraftRun, type OutlineSection } from "./draftsApi.ts";
import { draftWizardStore } from "../core/ui/draftWizardStore.ts";
import {
  CITED_BY_CHOICES,
  defaultSourceFilters,
  quotaBadge,
  readProgressCompact,
  sourceSettingsOf,
  storeProgressCompact,
  toggleSourceKind,
  typingFrame,
  YEAR_MAX,
  YEAR_MIN,
  type SourceFilters,
  type YearRange,
  elapsedLabel,
  etaLabel,
  isActive,
  isPolled,
  MAX_OUTLINE_SECTIONS,
  moveSection,
  newSectionKey,
  progressPercent,
  progressSteps,
  remainingSeconds,
} from "./draftRules.ts";
import { academicSearchDefault, draftTemplateOptions, promptHint } from "./draftTemplates.ts";
import "./drafts.css";

const POLL_MS = 2000;
const TEMPLATES_FRESH_MS = 10 * 60 * 1000;

function useDraftRuns(documentId: string, enabled: boolean) {
  return useQuery({
    queryKey: queryKeys.drafts.forDocument(documentId),
    queryFn: () => draftsApi.runs(documentId),
    enabled,
    retry: 1,
    refetchIntervalInBackground: true,
    refetchInterval: (q) => (q.state.error ? false : isPolled(q.state.data?.[0]) ? POLL_MS : false),
  });
}

/** Each new server version the run writes goes into the open editor. */
function useRunEffects(editor: Editor | null, documentId: string, run: DraftRun | null, onFinished: () => void) {
  const queryClient = useQueryClient();
  const active = isActive(run);
  useEffect(() => {
    if (!editor || editor.isDestroyed || !active) return;
    editor.setEditable(false, false);
    return () => {
      if (!editor.isDestroyed) editor.setEditable(true, false);
    };
  }, [editor, active]);

  const progressKey = run ? `${run.id}:${run.status}:${JSON.stringify(run.progress)}` : "";
  useEffect(() => {
    if (!run || !["running", "completed", "partial"].includes(run.status) || Object.keys(run.progress).length === 0) return;
    let stale = false;
    void getDocument(documentId).then(
      (doc) => {
        if (stale) return;
        const cached = queryClient.getQueryData<DocumentRecord>(documentDetailKey(documentId));
        if (cached && cached.updatedAt && doc.updatedAt && Date.parse(doc.updatedAt) <= Date.parse(cached.updatedAt) && cached.content === doc.content) return;
        editorEventBus.emitApplyRemoteDocument({ documentId, html: doc.content, title: doc.title, updatedAt: doc.updatedAt ?? null });
        queryClient.setQueryData(documentDetailKey(documentId), doc);
      },
      () => undefined,
    );
    return () => {
      stale = true;
    };
    // The key stands for the run's progress; the run object is new on every poll.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [progressKey, documentId, queryClient]);

  // The writer watched the draft being written: the assistant is where they go on from it.
  const assistantOn = useModuleFlags().cowriter !== "off";
  const wasActive = useRef<{ id: string; active: boolean } | null>(null);
  useEffect(() => {
    if (!run) return;
    const before = wasActive.current;
    wasActive.current = { id: run.id, active };
    if (!before || before.id !== run.id || !before.active || !assistantOn) return;
    if (run.status !== "completed" && run.status !== "partial") return;
    void queryClient.invalidateQueries({ queryKey: queryKeys.cowriter.all });
    uiStore.getState().setRightPanel("cowriter");
  }, [run, active, assistantOn, queryClient]);

  const told = useRef(new Set<string>());
  useEffect(() => {
    if (!run || isPolled(run)) return;
    const progressed = Object.keys(run.progress).length > 0;
    if (run.status === "failed" && progressed && !told.current.has(run.id)) {
      told.current.add(run.id);
      addNotification({ type: "error", title: run.failureReason || translate("draft.wizard.start_failed") });
    }
    if (run.status !== "failed" || progressed) onFinished();
  }, [run, onFinished]);
}

/**
 * `isEmpty` tells an empty document (the document view's own rule); it is asked again as
 * the text changes, so typing body text puts the start form away.
 */
export function DraftWizard({ editor, documentId, isEmpty: emptyRule }: { editor: Editor | null; documentId: string; isEmpty: (doc: PMNode) => boolean }) {
  const content = useEditorStore((s) => s.content);
  const isEmpty = useMemo(() => (editor && !editor.isDestroyed ? emptyRule(editor.state.doc) : false), [editor, content, emptyRule]);
  const runtime = useRuntimeConfig();
  const enabled = runtime.draftsEnabled === true;
  const runs = useDraftRuns(documentId, enabled);
  const newest = runs.data?.[0] ?? null;
  const request = useStore(draftWizardStore);
  const requested = request.draftWizardRequested && (request.draftWizardDocumentId === null || request.draftWizardDocumentId === documentId);
  const [dismissed, setDismissed] = useState(false);
  const [finished, setFinished] = useState(false);
  const [attempted, setAttempted] = useState(false);
  const finish = useMemo(
    () => () => {
      setFinished(true);
      draftWizardStore.getState().clearDraftWizardRequest(documentId);
    },
    [documentId],
  );
  useRunEffects(enabled ? editor : null, documentId, newest, finish);
  useEffect(() => {
    setDismissed(false);
    setFinished(false);
    setAttempted(false);
  }, [documentId]);
  const failure = newest?.status === "failed" && Object.keys(newest.progress).length === 0 ? newest.failureReason || translate("draft.wizard.start_failed") : null;
  const view: "outline" | "progress" | "form" | null = !enabled
    ? null
    : newest?.status === "outline_ready"
      ? "outline"
      : isActive(newest)
        ? "progress"
        : requested || ((runs.data?.length || attempted) && isEmpty && !dismissed && !finished)
          ? "form"
          : null;
  useEffect(() => {
    draftWizardStore.getState().setDraftWizardShown(documentId, view !== null);
    return () => draftWizardStore.getState().setDraftWizardShown(documentId, false);
  }, [documentId, view]);

  const close = () => {
    setDismissed(true);
    draftWizardStore.getState().clearDraftWizardRequest(documentId);
  };
  if (view === "outline" && newest) return <OutlineEditor run={newest} documentId={documentId} />;
  if (view === "progress" && newest) return <ProgressView run={newest} documentId={documentId} />;
  if (view !== "form") return null;
  return <StartForm documentId={documentId} onClose={close} onStarted={() => setAttempted(true)} runFailure={failure} />;
}

const EXAMPLE_KEYS = ["draft.wizard.prompt_example_1", "draft.wizard.prompt_example_2", "draft.wizard.prompt_example_3", "draft.wizard.prompt_example_4"];

const prefersReducedMotion = () => typeof window !== "undefined" && window.matchMedia?.("(prefers-reduced-motion: reduce)").matches === true;

/** The example in the prompt's placeholder, typing itself; still when motion is unwelcome or there is one example. */
function useTypedExample(examples: readonly string[], running: boolean): string {
  const [text, setText] = useState(examples[0] ?? "");
  const key = examples.join("\u0000");
  useEffect(() => {
    if (!running || examples.length < 2 || prefersReducedMotion()) {
      setText(examples[0] ?? "");
      return;
    }
    const began = performance.now();
    let timer = 0;
    const step = () => {
      const frame = typingFrame(examples, performance.now() - began);
      setText(frame.text);
      timer = window.setTimeout(step, frame.nextInMs);
    };
    step();
    return () => window.clearTimeout(timer);
    // `key` stands for the examples' texts; the array is new on every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, running]);
  return text;
}

function SourceSettings({ filters, onChange }: { filters: SourceFilters; onChange: (f: SourceFilters) => void }) {
  const t = useT();
  const set = (patch: Partial<SourceFilters>) => onChange({ ...filters, ...patch });
  return (
    <details className="kestro-draft-sources" open>
      <summary>{t("draft.wizard.sources_title")}</summary>
      <label className="kestro-draft-wizard__switch">
        <input type="checkbox" checked={filters.academic} onChange={(e) => set({ academic: e.target.checked })} />
        <span>
          <strong>{t("draft.wizard.academic_label")}</strong> {t("draft.wizard.academic_hint")}
        </span>
      </label>
      {filters.academic ? (
        <div className="kestro-draft-sources__filters">
          <label className="kestro-draft-wizard__field">
            <span>{t("draft.wizard.year_label")}</span>
            <select value={filters.years} onChange={(e) => set({ years: e.target.value as YearRange })}>
              <option value="all">{t("draft.wizard.year_all")}</option>
              <option value="last5">{t("draft.wizard.year_last5")}</option>
              <option value="custom">{t("draft.wizard.year_custom")}</option>
            </select>
          </label>
          {filters.years === "custom" ? (
            <div className="kestro-draft-sources__years">
              <label className="kestro-draft-wizard__field">
                <span>{t("draft.wizard.year_from")}</span>
                <input type="number" min={YEAR_MIN} max={YEAR_MAX} value={filters.yearFrom} onChange={(e) => set({ yearFrom: e.target.valueAsNumber })} />
              </label>
              <label className="kestro-draft-wizard__field">
                <span>{t("draft.wizard.year_to")}</span>
                <input type="number" min={YEAR_MIN} max={YEAR_MAX} value={filters.yearTo} onChange={(e) => set({ yearTo: e.target.valueAsNumber })} />
              </label>
            </div>
          ) : null}
          <label className="kestro-draft-wizard__field">
            <span>{t("draft.wizard.cited_label")}</span>
            <select value={filters.minCitations} onChange={(e) => set({ minCitations: Number(e.target.value) })}>
              {CITED_BY_CHOICES.map((n) => (
                <option key={n} value={n}>
                  {n === 0 ? t("draft.wizard.cited_all") : t("draft.wizard.cited_n", { count: n })}
                </option>
              ))}
            </select>
          </label>
          <label className="kestro-draft-wizard__switch">
            <input type="checkbox" checked={filters.peerReviewedOnly} onChange={(e) => onChange(toggleSourceKind(filters, "peerReviewedOnly", e.target.checked))} />
            <span>
              <strong>{t("draft.wizard.peer_label")}</strong> {t("draft.wizard.peer_hint")}
            </span>
          </label>
          <label className="kestro-draft-wizard__switch">
            <input type="checkbox" checked={filters.includePreprints} onChange={(e) => onChange(toggleSourceKind(filters, "includePreprints", e.target.checked))} />
            <span>
              <strong>{t("draft.wizard.preprints_label")}</strong> {t("draft.wizard.preprints_hint")}
            </span>
          </label>
        </div>
      ) : null}
    </details>
  );
}

function StartForm({ documentId, onClose, onStarted, runFailure }: { documentId: string; onClose: () => void; onStarted: () => void; runFailure: string | null }) {
  const t = useT();
  const queryClient = useQueryClient();
  const quota = useQuota();
  const templates = useQuery({ queryKey: queryKeys.templates.all, queryFn: fetchTemplates, staleTime: TEMPLATES_FRESH_MS });
  const groups = useMemo(() => draftTemplateOptions(templates.data ?? []), [templates.data]);
  const [templateId, setTemplateId] = useState("auto");
  const [prompt, setPrompt] = useState("");
  const [filters, setFilters] = useState<SourceFilters>(() => defaultSourceFilters(true));
  const [starting, setStarting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [importError, setImportError] = useState<string | null>(null);
  const wordImport = useWordImport({ onError: setImportError });
  const hint = promptHint(prompt, templateId);
  const examples = useMemo(() => EXAMPLE_KEYS.map((k) => t(k)), [t]);
  const example = useTypedExample(examples, prompt === "");
  const badge = quotaBadge(quota.data?.features["draft.generate"]);
  const outOfDrafts = !quota.canUse("draft.generate");
  const busy = starting || wordImport.busy;

  const start = async (mode: "outline" | "full") => {
    if (starting || prompt.trim() === "") return;
    setStarting(true);
    setError(null);
    onStarted();
    draftWizardStore.getState().clearDraftWizardRequest(documentId);
    try {
      await draftsApi.start({ documentId, prompt, mode, templateId: templateId === "auto" ? null : templateId, sourceSettings: sourceSettingsOf(filters) });
    } catch (e) {
      const code = apiErrorCode(e);
      if (code === "PLAN_UPGRADE_REQUIRED") {
        setError(t("draft.wizard.template_locked"));
        openUpgradeModal("templates", { feature: "draft.generate" });
      } else if (isApiError(e) && e.status >= 400 && e.status < 500) setError(apiErrorMessage(e) ?? t("draft.wizard.start_failed"));
      else setError(t("draft.wizard.start_failed"));
    } finally {
      setStarting(false);
      void queryClient.invalidateQueries({ queryKey: queryKeys.drafts.forDocument(documentId) });
      void queryClient.invalidateQueries({ queryKey: queryKeys.user.quota });
    }
  };

  const importWord = async () => {
    if (busy) return;
    const file = await pickDocx();
    if (!file) return;
    setImportError(null);
    if (await wordImport.importFile(file)) onClose();
  };

  return (
    <section className="kestro-draft-wizard" data-testid="draft-wizard-inline" data-draft-wizard="" aria-labelledby="draft-wizard-title">
      <header className="kestro-draft-wizard__head">
        <h2 id="draft-wizard-title">{t("draft.wizard.title")}</h2>
        {badge ? (
          <span className="kestro-draft-wizard__quota" data-testid="draft-quota" data-exhausted={outOfDrafts ? "" : undefined}>
            {`${badge.used} / ${badge.limit} `}
            {t("draft.wizard.quota_unit")}
          </span>
        ) : null}
        <button type="button" className="kestro-draft-wizard__close" aria-label={t("draft.wizard.close")} title={t("draft.wizard.close")} onClick={onClose}>
          <X size={16} />
        </button>
      </header>
      <fieldset disabled={busy} className="kestro-draft-wizard__form">
        <label className="kestro-draft-wizard__field">
          <span>{t("draft.wizard.template_label")}</span>
          <select
            value={templateId}
            onChange={(e) => {
              setTemplateId(e.target.value);
              setFilters((f) => ({ ...f, academic: academicSearchDefault(e.target.value, groups) }));
            }}
          >
            <option value="auto">{t("draft.wizard.template_auto")}</option>
            {groups.map((g) => (
              <optgroup key={g.category} label={g.label}>
                {g.templates.map((tpl) => (
                  <option key={tpl.id} value={tpl.id}>
                    {tpl.name}
                  </option>
                ))}
              </optgroup>
            ))}
          </select>
        </label>
        <label className="kestro-draft-wizard__field">
          <span>{t("draft.wizard.prompt_label")}</span>
          <textarea
            rows={3}
            maxLength={MAX_DRAFT_PROMPT}
            value={prompt}
            placeholder={`${t("draft.wizard.prompt_lead")} “${example}”`}
            onChange={(e) => setPrompt(e.target.value)}
          />
        </label>
        <p className="kestro-draft-wizard__hint" data-tone={hint === "draft.wizard.prompt_good" ? "good" : undefined}>
          {t(hint)}
        </p>
        <SourceSettings filters={filters} onChange={setFilters} />
        {error || runFailure ? (
          <p role="alert" className="kestro-draft-wizard__error">
            {error ?? runFailure}
          </p>
        ) : null}
        <div className="kestro-draft-wizard__actions">
          <Button variant="secondary" size="sm" disabled={prompt.trim() === ""} onClick={() => void start("outline")}>
            {t("draft.wizard.generate_outline")}
          </Button>
          {outOfDrafts ? (
            <Button size="sm" onClick={() => openUpgradeModal("quota_exceeded", { feature: "draft.generate" })}>
              {t("draft.wizard.quota_upgrade")}
            </Button>
          ) : (
            <Button size="sm" disabled={prompt.trim() === ""} onClick={() => void start("full")}>
              {starting ? t("draft.wizard.starting") : t("draft.wizard.generate_document")}
            </Button>
          )}
        </div>
        <div className="kestro-draft-wizard__also">
          <span>{t("draft.wizard.or_also")}</span>
          <Button variant="ghost" size="sm" leadingIcon={<FileUp size={14} />} onClick={() => void importWord()}>
            {wordImport.busy ? t("editor.start.importing") : t("draft.wizard.import_docx")}
          </Button>
        </div>
        {importError ? (
          <p role="alert" className="kestro-draft-wizard__error">
            {importError}
          </p>
        ) : null}
      </fieldset>
    </section>
  );
}

function useStop(run: DraftRun, documentId: string) {
  const queryClient = useQueryClient();
  return async () => {
    try {
      await draftsApi.cancel(run.id);
    } catch {
      // The next poll shows the run as the server has it.
    }
    void queryClient.invalidateQueries({ queryKey: queryKeys.drafts.forDocument(documentId) });
    void queryClient.invalidateQueries({ queryKey: documentDetailKey(documentId) });
  };
}

function OutlineEditor({ run, documentId }: { run: DraftRun; documentId: string }) {
  const t = useT();
  const queryClient = useQueryClient();
  // The run's outline is copied once; the writer's edits are not overwritten by polls.
  const [outline, setOutline] = useState<OutlineSection[]>(() => run.outline.map((s) => ({ ...s })));
  const [confirming, setConfirming] = useState(false);
  const stop = useStop(run, documentId);
  const first = useRef<HTMLInputElement>(null);
  useEffect(() => first.current?.focus(), []);
  const edit = (i: number, patch: Partial<OutlineSection>) => setOutline((o) => o.map((s, j) => (j === i ? { ...s, ...patch } : s)));
  const titled = outline.filter((s) => s.title.trim() !== "");
  const confirm = async () => {
    setConfirming(true);
    try {
      await draftsApi.confirm(run.id, titled.map((s) => ({ ...s, title: s.title.trim() })));
    } catch {
      // The next poll shows the run as the server has it.
    } finally {
      setConfirming(false);
      void queryClient.invalidateQueries({ queryKey: queryKeys.drafts.forDocument(documentId) });
    }
  };
  return (
    <section className="kestro-draft-wizard" data-testid="draft-wizard-outline" aria-labelledby="draft-outline-title">
      <header className="kestro-draft-wizard__head">
        <h2 id="draft-outline-title">{t("draft.outline.title")}</h2>
        <span className="kestro-draft-wizard__count">{t("draft.outline.count", { count: outline.length })}</span>
      </header>
      <p className="kestro-draft-wizard__hint">{t("draft.outline.subtitle")}</p>
      <ol className="kestro-draft-outline">
        {outline.map((s, i) => (
          <li key={s.key} className="kestro-draft-outline__item">
            <span className="kestro-draft-outline__n">{i + 1}</span>
            <div className="kestro-draft-outline__fields">
              <input
                ref={i === 0 ? first : undefined}
                value={s.title}
                placeholder={t("draft.outline.section_n", { n: i + 1 })}
                aria-label={t("draft.outline.section_n", { n: i + 1 })}
                onChange={(e) => edit(i, { title: e.target.value })}
              />
              <textarea
                rows={2}
                maxLength={600}
                value={s.description}
                placeholder={t("draft.outline.section_focus_placeholder")}
                aria-label={t("draft.outline.section_focus_placeholder")}
                onChange={(e) => edit(i, { description: e.target.value })}
              />
            </div>
            <div className="kestro-draft-outline__tools">
              <button type="button" title={t("draft.outline.move_up")} aria-label={t("draft.outline.move_up")} disabled={i === 0} onClick={() => setOutline((o) => moveSection(o, i, -1))}>
                <ArrowUp size={14} />
              </button>
              <button type="button" title={t("draft.outline.move_down")} aria-label={t("draft.outline.move_down")} disabled={i === outline.length - 1} onClick={() => setOutline((o) => moveSection(o, i, 1))}>
                <ArrowDown size={14} />
              </button>
              <button type="button" title={t("draft.outline.remove_section")} aria-label={t("draft.outline.remove_section")} disabled={outline.length <= 1} onClick={() => setOutline((o) => o.filter((_, j) => j !== i))}>
                <Trash2 size={14} />
              </button>
            </div>
          </li>
        ))}
      </ol>
      <div className="kestro-draft-wizard__actions">
        <Button
          variant="ghost"
          size="sm"
          leadingIcon={<Plus size={14} />}
          disabled={outline.length >= MAX_OUTLINE_SECTIONS}
          onClick={() => setOutline((o) => [...o, { key: newSectionKey(o), title: "", description: "" }])}
        >
          {t("draft.outline.add_section")}
        </Button>
        <span className="kestro-draft-wizard__spacer" />
        <Button variant="ghost" size="sm" onClick={() => void stop()}>
          {t("draft.progress.stop")}
        </Button>
        <Button size="sm" disabled={confirming || titled.length === 0} onClick={() => void confirm()}>
          {t("draft.outline.confirm")}
        </Button>
      </div>
    </section>
  );
}

const MODAL_SELECTOR = '[role="dialog"][aria-modal="true"], [role="alertdialog"], dialog[open]';

/** Whether a modal dialog is on screen; watched on the page, so any feature's dialog counts. */
function useModalDialogOpen(): boolean {
  const [open, setOpen] = useState(() => typeof document !== "undefined" && document.querySelector(MODAL_SELECTOR) !== null);
  useEffect(() => {
    const check = () => setOpen(document.querySelector(MODAL_SELECTOR) !== null);
    const observer = new MutationObserver(check);
    observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ["open", "aria-modal", "role"] });
    check();
    return () => observer.disconnect();
  }, []);
  return open;
}

function ProgressView({ run, documentId }: { run: DraftRun; documentId: string }) {
  const t = useT();
  const stop = useStop(run, documentId);
  const [compact, setCompactState] = useState(readProgressCompact);
  const setCompact = (value: boolean) => {
    setCompactState(value);
    storeProgressCompact(value);
  };
  const dialogOpen = useModalDialogOpen();
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 1000);
    return () => window.clearInterval(timer);
  }, []);
  const since = Date.parse(run.startedAt ?? run.createdAt ?? "") || now;
  const elapsed = Math.max(0, (now - since) / 1000);
  const steps = progressSteps(run);
  const percent = progressPercent(steps);
  const done = steps.filter((s) => s.state === "done" || s.state === "failed").length;
  const eta = etaLabel(remainingSeconds(run, elapsed));
  const activeStep = steps.find((s) => s.state === "active");
  const labelOf = (l: (typeof steps)[number]["label"]) => ("text" in l ? l.text : t(l.key, l.params));
  const headline = activeStep ? labelOf(activeStep.label) : t(run.status === "pending" || run.outline.length === 0 ? "draft.progress.planning" : "draft.progress.writing");
  const counter = `${done}/${steps.length}`;
  if (compact || dialogOpen) {
    // A dialog over the page shows the pill above it, as a reminder only: it cannot be used from there.
    const forced = dialogOpen;
    return (
      <div
        className="kestro-draft-pill"
        data-testid="draft-progress-pill"
        data-forced={forced ? "" : undefined}
        aria-hidden={forced || undefined}
        inert={forced || undefined}
      >
        <span className="kestro-draft-pill__label" aria-live="polite">
          {headline}
        </span>
        <span className="kestro-draft-pill__meta">{counter}</span>
        <span className="kestro-draft-pill__meta">{elapsedLabel(elapsed)}</span>
        <button type="button" className="kestro-draft-pill__tool" title={t("draft.progress.expand")} aria-label={t("draft.progress.expand")} onClick={() => setCompact(false)}>
          <Maximize2 size={14} />
        </button>
        <button type="button" className="kestro-draft-pill__tool" onClick={() => void stop()}>
          {t("draft.progress.stop")}
        </button>
      </div>
    );
  }
  return (
    <section className="kestro-draft-wizard kestro-draft-progress" data-testid="draft-wizard-inline" aria-labelledby="draft-progress-title" aria-busy="true">
      <header className="kestro-draft-wizard__head">
        <span className="kestro-draft-progress__mark">AI AGENT</span>
        <h2 id="draft-progress-title">{t("draft.progress.title")}</h2>
        <span className="kestro-draft-wizard__spacer" />
        <button type="button" className="kestro-draft-wizard__close" title={t("draft.progress.collapse")} aria-label={t("draft.progress.collapse")} onClick={() => setCompact(true)}>
          <Minimize2 size={16} />
        </button>
        <Button variant="ghost" size="sm" onClick={() => void stop()}>
          {t("draft.progress.stop")}
        </Button>
      </header>
      <p className="kestro-draft-progress__headline" aria-live="polite">
        {headline}
      </p>
      <div className="kestro-draft-progress__bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
        <span style={{ width: `${percent}%` }} />
      </div>
      <p className="kestro-draft-progress__meta">
        <span>{counter}</span>
        <span>{elapsedLabel(elapsed)}</span>
        {eta ? <span>{t(eta.key, eta.params)}</span> : null}
      </p>
      <ol className="kestro-draft-progress__steps">
        {steps.map((s) => (
          <li key={s.key} data-state={s.state}>
            {labelOf(s.label)}
          </li>
        ))}
      </ol>
      {run.sources.length > 0 ? (
        <details className="kestro-draft-progress__sources">
          <summary>{t("draft.progress.sources_found")}</summary>
          <ol aria-hidden={run.referencesRedacted || undefined} data-redacted={run.referencesRedacted ? "" : undefined}>
            {run.sources.map((s, i) => (
              <li key={i}>
                {s.title}
                {s.year ? ` (${s.year})` : ""}
              </li>
            ))}
          </ol>
          {run.referencesRedacted ? (
            <div className="kestro-draft-progress__locked">
              <span>{t("draft.sources.locked_title")}</span>
              <Button
                size="sm"
                onClick={() => {
                  trackEvent("draft.references_blur_cta_clicked", { documentId, runId: run.id, sourceCount: run.sources.length });
                  openUpgradeModal("references");
                }}
              >
                {t("draft.sources.locked_cta")}
              </Button>
            </div>
          ) : null}
        </details>
      ) : null}
    </section>
  );
}
