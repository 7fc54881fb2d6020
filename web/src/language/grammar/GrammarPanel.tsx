// The right-panel module "grammar": the score, the language, the issues with "Fix all",
// the upsell to a stronger check, and the phrases the writer chose to ignore.
import { useMemo, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ChevronDown, ChevronRight, RefreshCw } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { AUTO_LANGUAGE, supportedLanguages, writingLanguageFlag, writingLanguageLabel } from "../../core/i18n/languages.ts";
import { authStore } from "../../core/session/authStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import { Button } from "../../ui/Button.tsx";
import { Spinner } from "../../ui/Loader.tsx";
import { SelectPill } from "../../ui/panelPieces.tsx";
import { openUpgradeModal, planNameKey, tierNameKey } from "../../billing/index.ts";
import { IssueCard } from "./IssueCard.tsx";
import { DocumentCheckCard } from "./DocumentCheckCard.tsx";
import { fetchIgnoredTerms, grammarKeys, removeIgnoredTerm } from "./grammarApi.ts";
import { grammarScore } from "./scorecard.ts";
import { recognisedLanguage, useGrammar } from "./useGrammar.ts";
import { matchId, matchText } from "./scanText.ts";
import "./grammar.css";

function IgnoredPhrases() {
  const t = useT();
  const queryClient = useQueryClient();
  const [open, setOpen] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const [failed, setFailed] = useState(false);
  const userId = authStore((s) => s.user?.id ?? null);
  const openedFor = useRef<string | null>(null);
  const { controller } = useGrammar();
  const query = useQuery({
    queryKey: grammarKeys.ignoredTerms(userId),
    queryFn: async () => {
      if ((authStore.getState().user?.id ?? null) !== openedFor.current) throw new Error("Account changed");
      return fetchIgnoredTerms();
    },
    enabled: open,
    staleTime: 0,
    retry: false,
  });

  const restore = async (term: string) => {
    if ((authStore.getState().user?.id ?? null) !== openedFor.current) return setFailed(true);
    setRestoring(true);
    setFailed(false);
    try {
      await removeIgnoredTerm(term);
      void queryClient.invalidateQueries({ queryKey: grammarKeys.ignoredTerms(userId) });
      controller?.restoreIgnoredMatch(term);
    } catch {
      setFailed(true);
    } finally {
      setRestoring(false);
    }
  };

  return (
    <section className="kg-ignored">
      <button
        type="button"
        className="kg-ignored__toggle"
        aria-expanded={open}
        onClick={() => {
          openedFor.current = authStore.getState().user?.id ?? null;
          setOpen((o) => !o);
        }}
      >
        {open ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronRight size={14} aria-hidden="true" />}
        {t("grammar.ignored_terms")}
      </button>
      {open ? (
        <div className="kg-ignored__body">
          <p className="kg-muted kg-small">{t("grammar.ignored_terms_hint")}</p>
          {query.isFetching && !query.data ? (
            <p className="kg-muted">{t("grammar.ignored_loading")}</p>
          ) : query.isError || failed ? (
            <p role="alert">
              {t("grammar.ignored_failed")}{" "}
              <Button variant="link" size="xs" onClick={() => void query.refetch()}>
                {t("grammar.ignored_retry")}
              </Button>
            </p>
          ) : null}
          {query.data && query.data.length === 0 ? <p className="kg-muted">{t("grammar.ignored_empty")}</p> : null}
          <ul className="kg-ignored__list">
            {(query.data ?? []).map((term) => (
              <li key={term}>
                <span>{term}</span>
                <Button variant="outline" size="xs" disabled={restoring} onClick={() => void restore(term)}>
                  {t("grammar.ignored_restore")}
                </Button>
              </li>
            ))}
          </ul>
        </div>
      ) : null}
    </section>
  );
}

function Upsell() {
  const t = useT();
  const plan = authStore((s) => s.user?.plan ?? "free");
  if (plan !== "free" && plan !== "spark") return null;
  const native = t(tierNameKey("native"));
  return (
    <section className="kg-upsell" data-grammar-upsell="">
      <strong>{t("grammar.upsell_title", { tier: native, plan: t(planNameKey("pro")) })}</strong>
      <p className="kg-muted">
        {t("grammar.upsell_body", { tier: native, plan: t(planNameKey("pro")) })}{" "}
        {plan === "free"
          ? t("grammar.upsell_free", { tier: t(tierNameKey("fluent")) })
          : t("grammar.upsell_spark", { plan: t(planNameKey("spark")), tier: t(tierNameKey("smart")) })}
      </p>
      <Button variant="link" size="xs" onClick={() => openUpgradeModal("tier_native", { minPlan: "pro" })}>
        {t("grammar.upsell_cta", { tier: native })}
      </Button>
    </section>
  );
}

export function GrammarPanel() {
  const t = useT();
  const { controller, editor, view, gate, matches, activeId } = useGrammar();
  const language = useEditorStore((s) => s.grammarLanguage);
  const words = useEditorStore((s) => s.wordCount);
  const text = view.scannedText;
  const hasText = (editor && !editor.isEmpty) || text.trim() !== "";
  const issues = matches.length;
  const loading = view.phase === "loading";
  const score = grammarScore(view.phase, issues, words) ?? (view.phase === "ok" && issues === 0 ? 100 : null);

  const heading =
    issues > 0
      ? score !== null
        ? t("grammar.hero_score", { n: score })
        : `${issues} ${t("grammar.issues_found")}`
      : loading
        ? t("grammar.scanning")
        : view.phase === "error"
          ? t("grammar.scan_failed_short")
          : hasText && view.phase === "ok"
            ? t("grammar.no_issues")
            : hasText
              ? t("grammar.hero_not_checked")
              : t("grammar.hero_empty");
  const tone = issues > 0 ? "warning" : view.phase === "ok" ? "success" : "muted";
  const metric = !hasText || (view.phase !== "ok" && issues === 0) ? "—" : String(issues);

  const recognised = useMemo(() => recognisedLanguage(text || (editor?.getText() ?? "")), [text, editor]);
  const options = [
    {
      value: AUTO_LANGUAGE,
      label: `${writingLanguageFlag(AUTO_LANGUAGE)} ${t("grammar.meta_auto")}${recognised ? ` (${writingLanguageLabel(recognised)})` : ""}`,
    },
    ...supportedLanguages.map((l) => ({ value: l.code, label: `${l.flag} ${l.label}` })),
  ];

  return (
    <div className="kg-panel" data-grammar-panel="">
      <p className="kg-muted kg-small">{t("grammar.panel_hint")}</p>
      <section className="kg-hero" data-tone={tone} aria-label={t("grammar.hero_score_label")}>
        <div className="kg-hero__text">
          <h2 className="kg-hero__heading">
            {loading ? <Spinner /> : null} {heading}
          </h2>
        </div>
        <div className="kg-hero__metric" title={t("grammar.hero_score_label")}>
          <span className="kg-hero__value" data-grammar-issue-count={metric}>
            {metric}
          </span>
          <span className="kg-hero__caption">{t("grammar.hero_caption")}</span>
        </div>
      </section>

      <DocumentCheckCard issues={issues} gate={gate} />

      <div className="kg-controls">
        <SelectPill label={t("grammar.scan_language")} value={language} options={options} onChange={(v) => editorStore.getState().setGrammarLanguage(v)} />
        <Button variant="outline" size="xs" disabled={loading || !controller} onClick={() => controller?.rescan()} leadingIcon={<RefreshCw size={12} aria-hidden="true" />}>
          {t("grammar.check_now")}
        </Button>
        {issues > 0 ? (
          <Button variant="soft_success" size="xs" onClick={() => gate.fixAll()}>
            {t("grammar.fix_all")}
          </Button>
        ) : null}
      </div>

      {view.phase === "error" && issues === 0 ? (
        <section className="kg-notice" role="alert">
          <strong>{t("grammar.scan_failed_short")}</strong>
          <p className="kg-muted">{t("grammar.scan_failed_long")}</p>
          <Button variant="outline" size="xs" onClick={() => controller?.rescan()}>
            {t("grammar.recheck")}
          </Button>
        </section>
      ) : null}

      {issues > 0 && controller ? (
        <ul className="kg-list">
          {matches.map((match) => {
            const id = matchId(match);
            const original = view.matches.find((m) => matchId(m) === id) ?? match;
            return (
              <li key={id}>
                <IssueCard
                  match={match}
                  flagged={matchText(match, view.scannedText)}
                  editor={editor}
                  language={language}
                  surface="card"
                  active={activeId === id}
                  onToggle={() => editorStore.getState().setActiveGrammarErrorId(activeId === id ? null : id)}
                  visibleLimit={3}
                  onApply={(replacement) => gate.applyFix(original, replacement)}
                  onIgnore={() => controller.dismissMatch(original)}
                  onReject={() => controller.rejectMatch(original)}
                  onOpenPanel={() => uiStore.getState().setRightPanel("grammar")}
                />
              </li>
            );
          })}
        </ul>
      ) : null}

      {!loading ? <Upsell /> : null}
      <IgnoredPhrases />
    </div>
  );
}

export default GrammarPanel;
