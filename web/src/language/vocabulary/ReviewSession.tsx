// A review session over the cards due when it started. Without typed recall every card
// is self-rated (Again, Hard, Good, Easy). With it, a card the writer can type asks for
// the word in the language being learnt and the server grades the answer; the others,
// and every card in "Check myself" mode, are self-checked. Answers that come back after
// the session closed or the writer changed are dropped.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { apiErrorCode } from "../../core/api/apiError.ts";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { Badge } from "../../ui/basics.tsx";
import { useVocabulary } from "./hooks.ts";
import { backTomorrowCount, clampDuration, promptOf, shownTranslation, type Prompt } from "./rules.ts";
import type { Rating, RecallResult, VocabItem } from "./vocabularyClient.ts";

export const RECALL_MODE_KEY = "kestro.vocabulary.recallMode";
type RecallMode = "typed" | "self";

function storedMode(): RecallMode {
  try {
    return localStorage.getItem(RECALL_MODE_KEY) === "self" ? "self" : "typed";
  } catch {
    return "typed";
  }
}

const RATINGS: ReadonlyArray<[Rating, string]> = [
  [1, "vocabulary.rating_again"],
  [2, "vocabulary.rating_hard"],
  [3, "vocabulary.rating_good"],
  [4, "vocabulary.rating_easy"],
];

const STATE_KEYS: Record<VocabItem["srsState"], string> = {
  new: "vocabulary.state_new",
  learning: "vocabulary.state_learning",
  review: "vocabulary.state_review",
  mastered: "vocabulary.state_mastered",
};

interface Tally {
  exact: number;
  near: number;
  miss: number;
  self: number;
}

export function ReviewSession({ cards, typedRecall, onExit }: { cards: readonly VocabItem[]; typedRecall: boolean; onExit: () => void }) {
  const t = useT();
  const { review, recall } = useVocabulary();
  const [index, setIndex] = useState(0);
  const [mode, setModeState] = useState<RecallMode>(storedMode);
  const [typingOff, setTypingOff] = useState(false);
  const [targetMissing, setTargetMissing] = useState<ReadonlySet<string>>(new Set());
  const seenInSelf = useRef(new Set<string>());
  const [busy, setBusy] = useState(false);
  const [revealed, setRevealed] = useState(false);
  const [answer, setAnswer] = useState("");
  const [result, setResult] = useState<(RecallResult & { answer: string }) | null>(null);
  const [showSource, setShowSource] = useState(false);
  const [tally, setTally] = useState<Tally>({ exact: 0, near: 0, miss: 0, self: 0 });
  const [reviewed, setReviewed] = useState(0);
  const nextReviews = useRef<Array<string | null>>([]);
  const shownAt = useRef(performance.now());
  const owner = useRef(authStore.getState().user?.id ?? null);
  const alive = useRef(true);
  const nextButton = useRef<HTMLButtonElement>(null);
  const answerField = useRef<HTMLInputElement>(null);

  useEffect(() => () => void (alive.current = false), []);
  const stillMine = () => alive.current && (authStore.getState().user?.id ?? null) === owner.current;

  const card = cards[index] ?? null;
  const prompt: Prompt | null = card ? promptOf(card) : null;
  const typed =
    typedRecall && card !== null && mode === "typed" && !typingOff && prompt !== null && !targetMissing.has(card.id) && !seenInSelf.current.has(card.id);
  if (typedRecall && card && mode === "self") seenInSelf.current.add(card.id);

  useEffect(() => {
    shownAt.current = performance.now();
    setRevealed(false);
    setAnswer("");
    setResult(null);
    setShowSource(false);
  }, [index]);
  useEffect(() => {
    if (result) nextButton.current?.focus();
    else if (typed) answerField.current?.focus();
  }, [result, typed, index]);

  const modeLocked = busy || result !== null || revealed || answer !== "";
  const setMode = (next: RecallMode) => {
    if (modeLocked) return;
    setModeState(next);
    try {
      localStorage.setItem(RECALL_MODE_KEY, next);
    } catch {
      // A private window without storage keeps the choice for this session only.
    }
  };
  const moveOn = () => setIndex((i) => i + 1);
  const elapsed = () => clampDuration(performance.now() - shownAt.current);

  const rate = async (rating: Rating) => {
    if (!card || busy) return;
    setBusy(true);
    try {
      const { result: item } = await review.mutateAsync({ id: card.id, rating, durationMs: elapsed() });
      if (!stillMine()) return;
      nextReviews.current.push(item.nextReviewAt);
      setReviewed((n) => n + 1);
      if (typedRecall) setTally((s) => ({ ...s, self: s.self + 1 }));
      moveOn();
    } catch {
      if (stillMine()) addNotification({ type: "error", title: t("vocabulary.review_failed") });
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const check = async (given: string) => {
    if (!card || busy || result) return;
    setBusy(true);
    try {
      const { result: graded } = await recall.mutateAsync({ id: card.id, answer: given, durationMs: elapsed() });
      if (!stillMine()) return;
      nextReviews.current.push(graded.item.nextReviewAt);
      setTally((s) => ({ ...s, [graded.verdict]: s[graded.verdict] + 1 }));
      setResult({ ...graded, answer: given.trim() });
    } catch (error) {
      if (!stillMine()) return;
      const code = apiErrorCode(error);
      if (code === "RECALL_TARGET_MISSING") setTargetMissing((s) => new Set(s).add(card.id));
      else if (code === "FEATURE_DISABLED") setTypingOff(true);
      else if (code === "RECALL_NOT_DUE") {
        addNotification({ type: "info", title: t("vocabulary.not_due_yet") });
        moveOn();
      } else addNotification({ type: "error", title: t("vocabulary.recall_failed") });
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.nativeEvent.isComposing) return;
    if (e.key === "Escape" && typedRecall) {
      e.preventDefault();
      onExit();
    }
  };

  if (!card) {
    const back = backTomorrowCount(nextReviews.current, new Date());
    return (
      <section className="kv-session kv-session--done" aria-label={t("vocabulary.session_done")}>
        <h2>{t("vocabulary.session_done")}</h2>
        {typedRecall ? (
          <ul className="kv-summary">
            <li data-verdict="exact">{t("vocabulary.summary_exact", { count: tally.exact })}</li>
            <li data-verdict="near">{t("vocabulary.summary_near", { count: tally.near })}</li>
            <li data-verdict="miss">{t("vocabulary.summary_miss", { count: tally.miss })}</li>
            {tally.self > 0 ? <li>{t("vocabulary.summary_self", { count: tally.self })}</li> : null}
            <li>{t("vocabulary.back_tomorrow", { count: back })}</li>
          </ul>
        ) : (
          <p>{t("vocabulary.session_done_body", { count: reviewed })}</p>
        )}
        <Button variant="brand" onClick={onExit} autoFocus>
          {t("vocabulary.back_to_deck")}
        </Button>
      </section>
    );
  }

  const translation = shownTranslation(card);
  return (
    <section className="kv-session" aria-label={t("vocabulary.title")} onKeyDown={onKeyDown}>
      <header className="kv-session__head">
        <span>{t("vocabulary.session_progress", { current: index + 1, total: cards.length })}</span>
        <progress max={cards.length} value={index} aria-hidden="true" />
        {typedRecall ? (
          <label className="kv-session__mode" title={t("vocabulary.mode_self_hint")}>
            <input type="checkbox" checked={mode === "self"} disabled={modeLocked} onChange={(e) => setMode(e.target.checked ? "self" : "typed")} />
            <span>{t("vocabulary.mode_self")}</span>
            <small>{t("vocabulary.mode_self_hint")}</small>
          </label>
        ) : null}
        <Button variant="ghost" size="sm" onClick={onExit}>
          {t("vocabulary.exit_session")}
        </Button>
      </header>

      {typed && prompt ? (
        <div className="kv-card" data-kind="typed">
          <p className="kv-card__instruction">{t("vocabulary.typed_instruction")}</p>
          <p className="kv-card__hint">{prompt.hint ?? t("vocabulary.no_translation_yet")}</p>
          {prompt.maskedContext || (result && card.contextText) ? (
            prompt.hint && !result && !showSource ? (
              <Button variant="link" size="sm" onClick={() => setShowSource(true)}>
                {t("vocabulary.show_source")}
              </Button>
            ) : (
              <figure className="kv-card__source">
                <figcaption>{t("vocabulary.source_label")}</figcaption>
                <blockquote>{result ? card.contextText : prompt.maskedContext}</blockquote>
                {prompt.hint && !result ? (
                  <Button variant="link" size="sm" onClick={() => setShowSource(false)}>
                    {t("vocabulary.hide_source")}
                  </Button>
                ) : null}
              </figure>
            )
          ) : null}
          {result ? (
            <div className="kv-card__result" role="status">
              <Badge variant={result.verdict === "exact" ? "soft_success" : result.verdict === "near" ? "soft_warning" : "soft_destructive"}>
                {t(`vocabulary.verdict_${result.verdict}`)}
              </Badge>
              <p>{t("vocabulary.answer_was", { target: result.target })}</p>
              {result.verdict !== "exact" && result.answer ? <p>{t("vocabulary.you_typed", { answer: result.answer })}</p> : null}
              <Button ref={nextButton} variant="brand" onClick={moveOn}>
                {t("vocabulary.next")}
              </Button>
            </div>
          ) : (
            <form
              className="kv-card__answer"
              onSubmit={(e) => {
                e.preventDefault();
                void check(answer);
              }}
            >
              <input
                ref={answerField}
                className="k-input"
                value={answer}
                onChange={(e) => setAnswer(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter" && e.nativeEvent.isComposing) e.preventDefault();
                }}
                placeholder={t("vocabulary.answer_placeholder")}
                aria-label={t("vocabulary.answer_placeholder")}
                lang={card.recallTargetLang ?? undefined}
                autoComplete="off"
                autoCorrect="off"
                autoCapitalize="off"
                spellCheck={false}
                disabled={busy}
              />
              <Button type="button" variant="ghost" disabled={busy} onClick={() => void check("")}>
                {t("vocabulary.dont_know")}
              </Button>
              <Button type="submit" variant="brand" disabled={busy}>
                {t("vocabulary.check")}
              </Button>
            </form>
          )}
        </div>
      ) : (
        <div className="kv-card" data-kind="self">
          {typedRecall && mode === "typed" ? (
            <p className="kv-card__note">{t(seenInSelf.current.has(card.id) ? "vocabulary.self_only_seen" : "vocabulary.self_only_card")}</p>
          ) : null}
          <Badge variant="outline">{t(STATE_KEYS[card.srsState])}</Badge>
          <p className="kv-card__hint">{card.sourceText}</p>
          {revealed ? (
            <>
              <p className="kv-card__translation">{translation ?? (typedRecall ? t("vocabulary.no_translation_yet") : "—")}</p>
              {typedRecall && !translation && card.contextText ? <blockquote className="kv-card__source">{card.contextText}</blockquote> : null}
              <div className="kv-card__ratings">
                {RATINGS.map(([rating, key]) => (
                  <Button key={rating} variant="outline" disabled={busy} onClick={() => void rate(rating)}>
                    {t(key)}
                  </Button>
                ))}
              </div>
            </>
          ) : (
            <Button variant="brand" onClick={() => setRevealed(true)} autoFocus>
              {t("vocabulary.reveal")}
            </Button>
          )}
        </div>
      )}
    </section>
  );
}
