// The inspector's Readability tab: the document's score, its reading grade with the
// figures behind it, the grammar check's state, and what makes the text harder to read.
import { useState } from "react";
import { Info, Settings2 } from "lucide-react";
import { useStore } from "zustand";
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { Menu, MenuContent, MenuItem, MenuTrigger, Tooltip } from "../../ui/overlays.tsx";
import { grammarScanStore, idleView } from "../grammar/grammarScanStore.ts";
import { ScoreHero } from "./ScoreHero.tsx";
import { useReadability } from "./readabilityStore.ts";
import "./readability.css";

type Category = "very_hard" | "hard" | "weakeners" | "simpler";

function useLocaleNumber() {
  return (n: number) => n.toLocaleString(document.documentElement.lang || undefined);
}

function GrammarLine() {
  const t = useT();
  const controller = grammarScanStore((s) => s.controller);
  const view = useStore(controller?.view ?? idleView);
  const count = view.matches.length;
  const [text, status] =
    view.phase === "error"
      ? [t("inspector.readability.grammar_unavailable"), t("inspector.readability.status_unavailable")]
      : view.phase === "ok"
        ? [
            count === 0
              ? t("inspector.readability.grammar_clean")
              : t(count === 1 ? "inspector.readability.grammar_issue_one" : "inspector.readability.grammar_issue_many", { n: count }),
            t("inspector.readability.status_active"),
          ]
        : [t("inspector.readability.grammar_checking"), t("inspector.readability.status_checking")];
  return (
    <div className="kr-row" data-readability-grammar={view.phase}>
      <span className="kr-count">{view.phase === "ok" ? count : "—"}</span>
      <span className="kr-row__text">{text}</span>
      <span className="kr-status" data-phase={view.phase}>
        {status}
      </span>
    </div>
  );
}

function CategoryRow(props: { tone?: "rose" | "amber"; count: number; text: string; examples?: string | null; toggle: { on: boolean; flip(): void } }) {
  const t = useT();
  return (
    <div className="kr-row" data-tone={props.tone}>
      <span className="kr-count">{props.count}</span>
      <span className="kr-row__text">
        {props.text}
        {props.examples ? <span className="kr-examples"> {props.examples}</span> : null}
      </span>
      <button
        type="button"
        className="kr-toggle"
        aria-pressed={props.toggle.on}
        title={t("inspector.readability.toggle_highlight")}
        aria-label={t("inspector.readability.toggle_highlight")}
        onClick={props.toggle.flip}
      />
    </div>
  );
}

export function ReadabilityTab() {
  const t = useT();
  const r = useReadability();
  const number = useLocaleNumber();
  const [more, setMore] = useState(false);
  const [highlight, setHighlight] = useState<Category | null>(null);
  const [target, setTarget] = useState(8);
  const grade = r?.grade ?? 0;
  // One category at a time shows its highlight choice.
  const toggle = (category: Category) => ({ on: highlight === category, flip: () => setHighlight(highlight === category ? null : category) });
  const total = r?.sentences ?? 0;

  return (
    <div className="kr-tab" data-readability-tab="">
      <ScoreHero />
      <div className="kr-head">
        <h3 className="kr-heading">
          {t("inspector.readability.heading")}
          <Tooltip label={t("inspector.readability.tooltip")}>
            <span className="kr-info" tabIndex={0} aria-label={t("inspector.readability.tooltip")}>
              <Info size={13} aria-hidden="true" />
            </span>
          </Tooltip>
        </h3>
        <Menu>
          <MenuTrigger asChild>
            <Button variant="ghost" size="iconXs" title={t("inspector.readability.settings_title")} aria-label={t("inspector.readability.settings_title")}>
              <Settings2 size={14} aria-hidden="true" />
            </Button>
          </MenuTrigger>
          <MenuContent>
            {[6, 8, 10, 12].map((g) => (
              <MenuItem key={g} onSelect={() => setTarget(g)}>
                {t("inspector.readability.target_grade")} {g} {g === target ? "✓" : ""}
              </MenuItem>
            ))}
          </MenuContent>
        </Menu>
      </div>
      <div className="kr-grade" data-color={r && grade > 0 ? r.gradeColor : "muted"}>
        <span className="kr-grade__value" data-readability-grade={grade}>
          {grade > 0 ? t("inspector.readability.grade_n", { n: grade }) : t("inspector.readability.grade_dash")}
        </span>
        <span className="kr-grade__label">{r && r.words > 0 ? t(`inspector.readability.level_${r.gradeLabel}`) : t("inspector.readability.awaiting_text")}</span>
      </div>
      <div className="kr-row">
        <span>{t("inspector.readability.words_label")}</span>
        <strong>{number(r?.words ?? 0)}</strong>
        <Button variant="link" size="xs" onClick={() => setMore((m) => !m)}>
          {more ? t("inspector.readability.hide_stats") : t("inspector.readability.show_more_stats")}
        </Button>
      </div>
      {more && r ? (
        <dl className="kr-stats">
          <dt>{t("inspector.readability.characters_label")}</dt>
          <dd>{t("inspector.readability.characters", { total: number(r.characters), noSpaces: number(r.charactersNoSpaces) })}</dd>
          <dt>{t("inspector.readability.sentences")}</dt>
          <dd>{number(r.sentences)}</dd>
          <dt>{t("inspector.readability.paragraphs")}</dt>
          <dd>{number(r.paragraphs)}</dd>
          <dt>{t("inspector.readability.reading_ease_label")}</dt>
          <dd>{t("inspector.readability.reading_ease", { n: r.readingEase })}</dd>
          <dt>{t("inspector.readability.reading_time")}</dt>
          <dd>{t("inspector.readability.minutes", { n: r.readingTimeMin })}</dd>
          <dt>{t("inspector.readability.speaking_time")}</dt>
          <dd>{t("inspector.readability.minutes", { n: r.speakingTimeMin })}</dd>
        </dl>
      ) : null}
      <CategoryRow tone="rose" count={r?.veryHardSentences.length ?? 0} text={t("inspector.readability.very_hard_summary", { total })} toggle={toggle("very_hard")} />
      <CategoryRow tone="amber" count={r?.hardSentences.length ?? 0} text={t("inspector.readability.hard_summary", { total })} toggle={toggle("hard")} />
      <GrammarLine />
      <CategoryRow
        count={r?.weakeners.length ?? 0}
        text={t("inspector.readability.weakeners_label")}
        examples={
          r && r.weakeners.length > 0
            ? `${t("inspector.readability.example_prefix")} ${r.weakeners
                .slice(0, 3)
                .map((w) => `“${w.text}”`)
                .join(", ")}`
            : null
        }
        toggle={toggle("weakeners")}
      />
      <CategoryRow
        count={r?.simplerAlternatives.length ?? 0}
        text={t("inspector.readability.simpler_label")}
        examples={
          r && r.simplerAlternatives.length > 0
            ? r.simplerAlternatives
                .slice(0, 2)
                .map((a) => `“${a.word}” → “${a.alternative}”`)
                .join(", ")
            : null
        }
        toggle={toggle("simpler")}
      />
    </div>
  );
}

export default ReadabilityTab;
