// The vocabulary page: the deck with its statistics, search, sort, filters and list or
// grid view, removal of one or many words, and the review sessions.
import { useEffect, useMemo, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Grid2x2, List, Trash2 } from "lucide-react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { useT } from "../../core/i18n/useT.ts";
import { authStore, useAuthStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { activeModuleStore } from "../../core/ui/activeModuleStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { Button } from "../../ui/Button.tsx";
import { Badge } from "../../ui/basics.tsx";
import { ConfirmDialog } from "../../ui/overlays.tsx";
import { requestTranslateRun, translateStore } from "../translate/translateStore.ts";
import { useDueCards, useVocabulary, useVocabularyAvailability, useVocabularyPage, useVocabularyPages } from "./hooks.ts";
import { ReviewSession } from "./ReviewSession.tsx";
import { fillSession, shownTranslation } from "./rules.ts";
import { DEFAULT_DUE_QUERY, SAVED_DUE_QUERY, TYPED_DUE_QUERY, type SrsState, type VocabItem } from "./vocabularyClient.ts";
import "./vocabulary.css";

const VIEW_KEY = "kestro.vocabulary.view";
type View = "list" | "grid";
type Sort = "lookups" | "recent" | "alpha";
type Filter = "all" | "new" | "learning" | "review";
const FILTERS: ReadonlyArray<[Filter, string]> = [
  ["all", "vocabulary.filter_all"],
  ["new", "vocabulary.filter_new"],
  ["learning", "vocabulary.filter_learning"],
  ["review", "vocabulary.filter_review"],
];
const STATE_KEYS: Record<SrsState, string> = {
  new: "vocabulary.state_new",
  learning: "vocabulary.state_learning",
  review: "vocabulary.state_review",
  mastered: "vocabulary.state_mastered",
};

function storedView(): View {
  try {
    return localStorage.getItem(VIEW_KEY) === "grid" ? "grid" : "list";
  } catch {
    return "list";
  }
}

function sortItems(items: VocabItem[], sort: Sort): VocabItem[] {
  const out = [...items];
  if (sort === "lookups") out.sort((a, b) => b.lookupCount - a.lookupCount);
  else if (sort === "recent") out.sort((a, b) => b.firstSeenAt.localeCompare(a.firstSeenAt));
  else out.sort((a, b) => a.sourceText.localeCompare(b.sourceText, undefined, { sensitivity: "base" }));
  return out;
}

function NextReview({ at }: { at: string | null }) {
  const t = useT();
  if (!at) return <>—</>;
  const when = new Date(at);
  if (when.getTime() <= Date.now()) return <>{t("vocabulary.state_review")}</>;
  return <>{when.toLocaleDateString(undefined, { month: "short", day: "numeric" })}</>;
}

/** Opens a word in the translate panel. */
function showInTranslate(item: VocabItem): void {
  translateStore.setState({ vocabRailTerm: item.sourceText, translateActiveTab: "translate" });
  uiStore.getState().setRightPanel("translate");
  requestTranslateRun({ text: item.sourceText, from: 0, to: 0, docSize: 0 });
}

export function VocabularyPage() {
  const t = useT();
  const queryClient = useQueryClient();
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const { typedRecall } = useVocabularyAvailability();
  const { remove } = useVocabulary();
  const [filter, setFilter] = useState<Filter>("all");
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<Sort>("lookups");
  const [view, setViewState] = useState<View>(storedView);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [confirmBulk, setConfirmBulk] = useState(false);
  const [session, setSession] = useState<VocabItem[] | null>(null);

  useEffect(() => {
    const surface = { kind: "vocabulary" } as const;
    const ui = uiStore.getState();
    ui.setActiveSurface(surface);
    // The translate panel is the page's tool: it opens on a word or on "Look up word".
    translateStore.setState({ translateActiveTab: "translate" });
    activeModuleStore.getState().setActiveId("translate");
    return () => uiStore.getState().releaseActiveSurface(surface);
  }, []);
  useEffect(() => {
    setSelected(new Set());
    setSearch("");
    setSession(null);
  }, [userId]);

  const counts = {
    all: useVocabularyPage(null, 1, 1).data?.total,
    new: useVocabularyPage("new", 1, 1).data?.total,
    learning: useVocabularyPage("learning", 1, 1).data?.total,
    review: useVocabularyPage("review", 1, 1).data?.total,
  };
  const typedDue = useDueCards(TYPED_DUE_QUERY, typedRecall);
  const savedDue = useDueCards(SAVED_DUE_QUERY, typedRecall);
  const plainDue = useDueCards(DEFAULT_DUE_QUERY, !typedRecall);
  const dueCards = useMemo(
    () => (typedRecall ? fillSession(typedDue.data?.items ?? [], savedDue.data?.items ?? []) : (plainDue.data?.items ?? [])),
    [typedRecall, typedDue.data, savedDue.data, plainDue.data],
  );

  const pages = useVocabularyPages(filter === "all" ? null : filter);
  const loaded = useMemo(() => {
    const seen = new Set<string>();
    const out: VocabItem[] = [];
    for (const page of pages.data?.pages ?? []) for (const item of page.items) if (!seen.has(item.id)) (seen.add(item.id), out.push(item));
    return out;
  }, [pages.data]);
  const total = pages.data?.pages.at(-1)?.total ?? 0;
  const shown = useMemo(() => {
    const q = search.trim().toLocaleLowerCase();
    const hits = q
      ? loaded.filter((i) => i.sourceText.toLocaleLowerCase().includes(q) || (i.primaryTranslation ?? "").toLocaleLowerCase().includes(q))
      : loaded;
    return sortItems(hits, sort);
  }, [loaded, search, sort]);

  const setView = (next: View) => {
    setViewState(next);
    try {
      localStorage.setItem(VIEW_KEY, next);
    } catch {
      // Without storage the view holds for this visit.
    }
  };
  const toggle = (id: string) =>
    setSelected((s) => {
      const next = new Set(s);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  const allSelected = shown.length > 0 && shown.every((i) => selected.has(i.id));

  const deleteIds = async (ids: readonly string[]) => {
    const owner = authStore.getState().user?.id ?? null;
    const results = await Promise.allSettled(ids.map((id) => remove.mutateAsync(id)));
    if ((authStore.getState().user?.id ?? null) !== owner) return;
    const failed = results.filter((r) => r.status === "rejected").length;
    const gone = ids.filter((_, i) => results[i]!.status === "fulfilled");
    setSelected((s) => new Set([...s].filter((id) => !gone.includes(id))));
    if (failed > 0) addNotification({ type: "error", title: t("vocabulary.delete_failed") });
    else addNotification({ type: "success", title: t("vocabulary.deleted") });
  };

  const leaveSession = () => {
    setSession(null);
    void queryClient.invalidateQueries({ queryKey: queryKeys.vocabulary.all });
  };
  if (session) return <ReviewSession cards={session} typedRecall={typedRecall} onExit={leaveSession} />;

  const stat = (key: Filter, label: string, value: number | undefined, unit: string) => (
    <button type="button" className="kv-stat" aria-pressed={filter === key} onClick={() => setFilter(filter === key ? "all" : key)}>
      <span className="kv-stat__label">{t(label)}</span>
      <span className="kv-stat__value">{value ?? "…"}</span>
      <span className="kv-stat__unit">{unit}</span>
    </button>
  );

  return (
    <div className="kv-page">
      <header className="kv-page__head">
        <h1>{t("vocabulary.title")}</h1>
        {dueCards.length > 0 ? (
          <Button variant="brand" onClick={() => setSession(dueCards)}>
            {t("vocabulary.start_review", { count: dueCards.length })}
          </Button>
        ) : (
          <Button variant="outline" onClick={() => uiStore.getState().setRightPanel("translate")}>
            {t("vocabulary.look_up_word")}
          </Button>
        )}
      </header>

      <div className="kv-stats">
        {stat("all", "vocabulary.filter_all", counts.all, t("vocabulary.unit_words"))}
        {stat("review", "vocabulary.filter_review", dueCards.length, t("vocabulary.unit_due"))}
        {stat("learning", "vocabulary.filter_learning", counts.learning, t("vocabulary.unit_in_progress"))}
        {stat("new", "vocabulary.filter_new", counts.new, t("vocabulary.unit_fresh"))}
      </div>

      <div className="kv-toolbar">
        <input
          type="checkbox"
          aria-label={t("vocabulary.select_all")}
          checked={allSelected}
          onChange={() => setSelected(allSelected ? new Set() : new Set(shown.map((i) => i.id)))}
        />
        <input
          type="search"
          className="k-input kv-toolbar__search"
          placeholder={t("vocabulary.search_placeholder")}
          aria-label={t("vocabulary.search_placeholder")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <select className="k-input kv-toolbar__sort" aria-label={t("vocabulary.sort_label")} value={sort} onChange={(e) => setSort(e.target.value as Sort)}>
          <option value="lookups">{t("vocabulary.sort_lookups")}</option>
          <option value="recent">{t("vocabulary.sort_recent")}</option>
          <option value="alpha">{t("vocabulary.sort_alpha")}</option>
        </select>
        <div className="kv-toolbar__filters" role="group" aria-label={t("vocabulary.filter_label")}>
          {FILTERS.map(([key, label]) => (
            <Button key={key} size="sm" variant={filter === key ? "soft_primary" : "ghost"} aria-pressed={filter === key} onClick={() => setFilter(key)}>
              {t(label)} <span className="kv-count">{counts[key] ?? ""}</span>
            </Button>
          ))}
        </div>
        <div className="kv-toolbar__view" role="group" aria-label={t("vocabulary.view_label")}>
          <Button size="iconSm" variant={view === "list" ? "soft_primary" : "ghost"} aria-pressed={view === "list"} aria-label={t("vocabulary.view_list")} onClick={() => setView("list")}>
            <List size={16} aria-hidden="true" />
          </Button>
          <Button size="iconSm" variant={view === "grid" ? "soft_primary" : "ghost"} aria-pressed={view === "grid"} aria-label={t("vocabulary.view_grid")} onClick={() => setView("grid")}>
            <Grid2x2 size={16} aria-hidden="true" />
          </Button>
        </div>
      </div>

      {selected.size > 0 ? (
        <div className="kv-bulk" role="region" aria-label={t("vocabulary.bulk_label")}>
          <span>{t("vocabulary.selected_count", { count: selected.size })}</span>
          <Button size="sm" variant="soft_destructive" leadingIcon={<Trash2 size={14} />} onClick={() => setConfirmBulk(true)}>
            {t("vocabulary.delete_selected", { count: selected.size })}
          </Button>
        </div>
      ) : null}
      <ConfirmDialog
        open={confirmBulk}
        onOpenChange={setConfirmBulk}
        tone="destructive"
        title={t("vocabulary.delete_confirm_title", { count: selected.size })}
        description={t("vocabulary.delete_confirm_body")}
        cancelLabel={t("common.cancel")}
        confirmLabel={t("vocabulary.delete_selected", { count: selected.size })}
        onConfirm={() => void deleteIds([...selected])}
      />

      {pages.isSuccess && shown.length === 0 && !search ? (
        <p className="kv-empty">{t("vocabulary.empty")}</p>
      ) : view === "list" ? (
        <table className="kv-list">
          <thead>
            <tr>
              <th aria-label={t("vocabulary.select_all")} />
              <th>{t("vocabulary.col_word")}</th>
              <th>{t("vocabulary.col_translation")}</th>
              <th>{t("vocabulary.col_status")}</th>
              <th>{t("vocabulary.col_lookups")}</th>
              <th>{t("vocabulary.col_next_review")}</th>
              <th aria-label={t("vocabulary.delete_one")} />
            </tr>
          </thead>
          <tbody>
            {shown.map((item) => (
              <tr key={item.id}>
                <td>
                  <input type="checkbox" aria-label={item.sourceText} checked={selected.has(item.id)} onChange={() => toggle(item.id)} />
                </td>
                <td>
                  <button type="button" className="kv-word" onClick={() => showInTranslate(item)}>
                    {item.sourceText}
                  </button>
                </td>
                <td>{shownTranslation(item) ?? "—"}</td>
                <td>
                  <Badge variant="outline" size="sm">{t(STATE_KEYS[item.srsState])}</Badge>
                </td>
                <td>{item.lookupCount}</td>
                <td>
                  <NextReview at={item.nextReviewAt} />
                </td>
                <td>
                  <Button size="iconXs" variant="ghost" aria-label={t("vocabulary.delete_one")} onClick={() => void deleteIds([item.id])}>
                    <Trash2 size={14} aria-hidden="true" />
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : (
        <ul className="kv-grid">
          {shown.map((item) => (
            <li key={item.id} className="kv-tile">
              <input type="checkbox" aria-label={item.sourceText} checked={selected.has(item.id)} onChange={() => toggle(item.id)} />
              <Badge variant="outline" size="sm">{t(STATE_KEYS[item.srsState])}</Badge>
              <button type="button" className="kv-word" onClick={() => showInTranslate(item)}>
                {item.sourceText}
              </button>
              <span>{shownTranslation(item) ?? "—"}</span>
              <span className="kv-tile__meta">{`${item.sourceLang}→${item.targetLang}`}</span>
              <span className="kv-tile__meta">{t("vocabulary.looked_up", { count: item.lookupCount })}</span>
              <span className="kv-tile__meta">
                <NextReview at={item.nextReviewAt} />
              </span>
              <Button size="iconXs" variant="ghost" aria-label={t("vocabulary.delete_one")} onClick={() => void deleteIds([item.id])}>
                <Trash2 size={14} aria-hidden="true" />
              </Button>
            </li>
          ))}
        </ul>
      )}

      <footer className="kv-paging">
        <span>{`${loaded.length} / ${total}`}</span>
        {pages.hasNextPage || pages.isFetchNextPageError ? (
          <Button size="sm" variant="outline" disabled={pages.isFetchingNextPage} onClick={() => void pages.fetchNextPage()}>
            {pages.isFetchingNextPage ? t("common.loading") : pages.isFetchNextPageError ? t("common.retry") : t("search.show_more")}
          </Button>
        ) : null}
      </footer>
    </div>
  );
}

export default VocabularyPage;
