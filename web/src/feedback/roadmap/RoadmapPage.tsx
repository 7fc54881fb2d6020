// The public roadmap: the ideas board (search, sort, filters, pages) and the roadmap
// columns. Anyone may read; signing in is asked for only to submit or vote.
import { useInfiniteQuery, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { fetchBoards, fetchColumns, fetchPosts, ROADMAP_STATUSES, type PostFilter } from "./roadmapApi.ts";
import { PostCard, statusLabel, SubmitIdeaDialog, useMyVotes, useSignedIn, useSignInPrompt, useVoteHandler } from "./roadmapParts.tsx";
import "./roadmap.css";
import { useDebounced } from "../../core/ui/useDebounced.ts";

export function RoadmapPage() {
  const t = useT();
  usePageTitle(t("roadmap.page_title"));
  const signedIn = useSignedIn();
  const prompt = useSignInPrompt();
  const votes = useMyVotes();
  const voting = useVoteHandler();
  const [tab, setTab] = useState<"board" | "roadmap">("board");
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<Omit<PostFilter, "q">>({ board: "", status: "", sort: "trending" });
  const [submitting, setSubmitting] = useState(false);
  const q = useDebounced(search.trim(), 300);
  const fullFilter: PostFilter = { ...filter, q };
  const boards = useQuery({ queryKey: queryKeys.roadmap.boards, queryFn: fetchBoards, staleTime: 300_000 });
  const posts = useInfiniteQuery({
    queryKey: queryKeys.roadmap.posts({ ...fullFilter }),
    queryFn: ({ pageParam }) => fetchPosts(fullFilter, pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => last.nextCursor,
    staleTime: 30_000,
    enabled: tab === "board",
  });
  const columns = useQuery({ queryKey: queryKeys.roadmap.columns, queryFn: fetchColumns, staleTime: 60_000, enabled: tab === "roadmap" });
  const items = posts.data?.pages.flatMap((p) => p.items) ?? [];

  const openSubmit = () => (signedIn ? setSubmitting(true) : prompt("roadmap.login_to_submit_title", "roadmap.login_to_submit_message"));

  return (
    <main className="kr-page">
      <header className="kr-head">
        <div>
          <h1>{t("roadmap.heading")}</h1>
          <p className="kr-muted">{t("roadmap.lead")}</p>
        </div>
        <Button onClick={openSubmit}>{t("roadmap.submit_idea")}</Button>
      </header>
      <div className="kr-tabs" role="tablist">
        {(["board", "roadmap"] as const).map((id) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} className="kr-tab" onClick={() => setTab(id)}>
            {t(`roadmap.tab.${id}`)}
          </button>
        ))}
      </div>
      {tab === "board" ? (
        <section>
          <div className="kr-filters">
            <input className="k-input" type="search" placeholder={t("roadmap.search")} aria-label={t("roadmap.search")} value={search} onChange={(e) => setSearch(e.target.value)} />
            <select className="k-input" aria-label={t("roadmap.sort")} value={filter.sort} onChange={(e) => setFilter({ ...filter, sort: e.target.value as PostFilter["sort"] })}>
              {(["trending", "top", "new"] as const).map((s) => (
                <option key={s} value={s}>
                  {t(`roadmap.sort.${s}`)}
                </option>
              ))}
            </select>
            <select className="k-input" aria-label={t("roadmap.board")} value={filter.board} onChange={(e) => setFilter({ ...filter, board: e.target.value })}>
              <option value="">{t("roadmap.all_boards")}</option>
              {(boards.data ?? []).map((b) => (
                <option key={b.id} value={b.key}>
                  {b.name}
                </option>
              ))}
            </select>
            <select className="k-input" aria-label={t("roadmap.status_filter")} value={filter.status} onChange={(e) => setFilter({ ...filter, status: e.target.value })}>
              <option value="">{t("roadmap.all_statuses")}</option>
              {ROADMAP_STATUSES.map((s) => (
                <option key={s} value={s}>
                  {statusLabel(t, s)}
                </option>
              ))}
            </select>
          </div>
          {posts.isPending ? (
            <div className="kr-list">
              {[0, 1, 2, 3].map((i) => (
                <div key={i} className="kr-card kr-card--placeholder" aria-hidden="true" />
              ))}
            </div>
          ) : posts.isError ? (
            <p className="kr-error">{t("roadmap.load_error")}</p>
          ) : items.length === 0 ? (
            <div className="kr-empty">
              <p>{t("roadmap.empty")}</p>
              <Button variant="outline" onClick={openSubmit}>
                {t("roadmap.submit_first")}
              </Button>
            </div>
          ) : (
            <div className="kr-list">
              {items.map((post) => (
                <PostCard key={post.id} post={post} votes={votes} voting={voting} />
              ))}
              {posts.hasNextPage ? (
                <Button variant="outline" disabled={posts.isFetchingNextPage} onClick={() => void posts.fetchNextPage()}>
                  {t(posts.isFetchingNextPage ? "common.loading" : "roadmap.load_more")}
                </Button>
              ) : null}
            </div>
          )}
        </section>
      ) : columns.isError ? (
        <p className="kr-error">{t("roadmap.columns_error")}</p>
      ) : (
        <section className="kr-columns">
          {(["planned", "in_progress", "shipped"] as const).map((status) => {
            const list = columns.data?.find((c) => c.status === status)?.posts ?? [];
            return (
              <div key={status} className="kr-column">
                <h2>
                  {statusLabel(t, status)} <span className="kr-muted">{list.length}</span>
                </h2>
                {list.length === 0 && !columns.isPending ? <p className="kr-muted">{t("roadmap.column_empty")}</p> : null}
                {list.map((post) => (
                  <PostCard key={post.id} post={post} votes={votes} voting={voting} compact />
                ))}
              </div>
            );
          })}
        </section>
      )}
      {submitting ? <SubmitIdeaDialog open onClose={() => setSubmitting(false)} boards={boards.data ?? []} /> : null}
    </main>
  );
}

export default RoadmapPage;
