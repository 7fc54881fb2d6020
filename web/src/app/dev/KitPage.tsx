// "/kit" in the development build only: every piece of the UI kit on one page, with
// switches for the theme and the brand, to look at them on the tokens of each.
import { useState } from "react";
import { t } from "../../core/i18n/t.ts";
import { Badge, Card, CardContent, Divider, KbdGroup, TabCountBubble } from "../../ui/basics.tsx";
import { Button } from "../../ui/Button.tsx";
import { EmptyState, PanelEmptyState } from "../../ui/EmptyState.tsx";
import { SegmentedProgress, StatCard, UsagePanel } from "../../ui/figures.tsx";
import { PanelHero, TOOL_NAMES, ToolIllustration } from "../../ui/hero.tsx";
import { Input } from "../../ui/Input.tsx";
import { Loader } from "../../ui/Loader.tsx";
import { PageSkeleton } from "../../ui/PageSkeleton.tsx";
import { ChipRemoveButton, EditorPagePlaceholder, MoreMenu, SelectionField, SelectPill } from "../../ui/panelPieces.tsx";
import "./kitPage.css";

function setRoot(attribute: "data-theme" | "data-brand", value: string) {
  const root = document.documentElement;
  root.setAttribute(attribute, value);
  if (attribute === "data-theme") root.classList.toggle("dark", value === "dark");
}

export function KitPage() {
  const [text, setText] = useState("");
  const [multiline, setMultiline] = useState(true);
  const [busy, setBusy] = useState(false);
  const [tone, setTone] = useState("academic");
  const [chips, setChips] = useState(["English", "Deutsch", "中文"]);
  const score = t("kit.sample_score_value", { value: 72, max: 100 });
  return (
    <main className="kit-page">
      <header className="kit-page__bar">
        <h1>{t("kit.title")}</h1>
        <span>{t("kit.theme")}</span>
        <Button size="xs" variant="outline" onClick={() => setRoot("data-theme", "light")}>
          {t("kit.light")}
        </Button>
        <Button size="xs" variant="outline" onClick={() => setRoot("data-theme", "dark")}>
          {t("kit.dark")}
        </Button>
        <span>{t("kit.brand")}</span>
        <Button size="xs" variant="outline" onClick={() => setRoot("data-brand", "kestro")}>
          Kestro
        </Button>
        <Button size="xs" variant="outline" onClick={() => setRoot("data-brand", "vellumo")}>
          Vellumo
        </Button>
      </header>

      <section className="kit-page__row">
        {(["brand", "outline", "secondary", "ghost", "soft_primary", "soft_destructive", "destructive"] as const).map((v) => (
          <Button key={v} variant={v} size="sm">
            {v}
          </Button>
        ))}
        <Badge>default</Badge>
        <Badge variant="soft_success">soft_success</Badge>
        <Badge variant="warning">warning</Badge>
        <TabCountBubble count={7} />
        <KbdGroup keys={["Ctrl", "K"]} />
      </section>
      <Divider level="primary" />

      <section className="kit-page__row">
        {TOOL_NAMES.map((tool) => (
          <ToolIllustration key={tool} tool={tool} />
        ))}
      </section>

      <section className="kit-page__grid">
        <PanelHero
          tool="score"
          heading={t("kit.sample_score")}
          description={t("kit.sample_description")}
          gauge={{ value: 72, max: 100, label: score }}
          figures={
            <>
              <StatCard label={t("kit.sample_words")} value="1 240" />
              <StatCard label={t("kit.sample_translations")} value="18" />
              <StatCard label={t("kit.sample_checks")} value="3" />
            </>
          }
          actions={
            <Button size="sm" variant="brand">
              {t("kit.sample_submit")}
            </Button>
          }
        />
        <Card>
          <CardContent>
            <UsagePanel
              title={t("kit.sample_usage")}
              rows={[
                { id: "words", label: t("kit.sample_words"), used: 1200, limit: 5000 },
                { id: "translations", label: t("kit.sample_translations"), used: 80, limit: 100 },
                { id: "checks", label: t("kit.sample_checks"), used: 19, limit: 20 },
                { id: "over", label: t("kit.sample_item"), used: 20, limit: 20 },
                { id: "free", label: t("kit.sample_item"), used: 42, limit: null },
              ]}
            />
            <SegmentedProgress
              label={t("kit.sample_usage")}
              segments={[
                { id: "a", percent: 40, tone: "primary" },
                { id: "b", percent: 25, tone: "warning" },
                { id: "c", percent: 0.5, tone: "error" },
              ]}
            />
          </CardContent>
        </Card>
        <div className="kit-page__stack">
          <SelectionField
            label={t("kit.sample_text")}
            value={text}
            onChange={setText}
            onSubmit={() => setBusy(true)}
            canSubmit={text.trim() !== ""}
            busy={busy}
            multiline={multiline}
            submitHint={t("kit.sample_hint")}
            newLineHint={t("kit.sample_new_line")}
            pendingLabel={t("kit.sample_pending")}
            actions={
              <MoreMenu
                items={[
                  { id: "lines", label: t("kit.sample_new_line"), onSelect: () => setMultiline((m) => !m) },
                  { id: "reset", label: t("kit.sample_submit"), onSelect: () => setBusy(false) },
                ]}
              />
            }
          />
          <SelectionField label={t("kit.sample_text")} value="" onChange={() => {}} sourceText={t("kit.sample_description")} />
          <div className="kit-page__row">
            <SelectPill
              label={t("kit.theme")}
              value={tone}
              onChange={setTone}
              options={[
                { value: "academic", label: "Academic" },
                { value: "formal", label: "Formal" },
                { value: "plain", label: "Plain" },
              ]}
            />
            {chips.map((chip) => (
              <span key={chip} className="kit-page__chip">
                {chip}
                <ChipRemoveButton item={chip} onRemove={() => setChips((all) => all.filter((c) => c !== chip))} />
              </span>
            ))}
          </div>
          <Input placeholder={t("kit.sample_text")} />
        </div>
        <div className="kit-page__stack">
          <EmptyState title={t("kit.sample_item")} description={t("kit.sample_description")} size="sm" />
          <PanelEmptyState title={t("kit.sample_item")} description={t("kit.sample_description")} />
          <Loader message={t("kit.sample_pending")} />
        </div>
      </section>

      <section className="kit-page__grid">
        <div className="kit-page__frame">
          <EditorPagePlaceholder message={t("page.editor_loading")} />
        </div>
        <div className="kit-page__frame">
          <PageSkeleton variant="list" />
        </div>
      </section>
    </main>
  );
}
