// The documents home: the writer's documents as a searchable, sortable list that loads
// page by page while it scrolls. Search and sort live in the URL so that reloads and
// links keep them.
import { useInfiniteQuery } from "@tanstack/react-query";
import { Check, ChevronDown, FileText, Plus, Search } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Link, useSearchParams } from "react-router";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { useInterfaceLanguage, useT } from "../../core/i18n/useT.ts";
import { isTypingTarget } from "../../core/ui/typingTarget.ts";
import { PageSkeleton } from "../../ui/PageSkeleton.tsx";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import { Button } from "../../ui/Button.tsx";
import { EmptyState } from "../../ui/EmptyState.tsx";
import { Input } from "../../ui/Input.tsx";
import { Spinner } from "../../ui/Loader.tsx";
import { ConfirmDialog, Menu, MenuContent, MenuItem, MenuTrigger } from "../../ui/overlays.tsx";
import { listDocuments } from "../../core/documents/documentsApi.ts";
import type { DocumentListItem } from "../../core/documents/documentTypes.ts";
import { DocumentRow } from "./DocumentRow.tsx";
import {
  listParamsOf,
  NEXT_PAGE_MARGIN_PX,
  readHomeState,
  SEARCH_DEBOUNCE_MS,
  SORT_OPTIONS,
  sortOptionOf,
  withParam,
  type HomeState,
} from "./homeState.ts";
import { useDocumentActions } from "./useDocumentActions.ts";
import "./home.css";

/** The search field: it writes the URL once typing pauses and follows the URL when it changes elsewhere. */
function SearchField({ value, onCommit }: { value: string; onCommit: (text: string) => void }) {
  const t = useT();
  const [text, setText] = useState(value);
  const field = useRef<HTMLInputElement>(null);
  const commit = useRef(onCommit);
  commit.current = onCommit;

  useEffect(() => setText(value), [value]);

  useEffect(() => {
    if (text === value) return;
    const timer = setTimeout(() => commit.current(text), SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [text, value]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "/" || e.ctrlKey || e.metaKey || e.altKey || isTypingTarget(e.target)) return;
      e.preventDefault();
      field.current?.focus();
      field.current?.select();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <label className="home-search">
      <Search size={16} aria-hidden="true" className="home-search__icon" />
      <Input
        ref={field}
        type="search"
        value={text}
        aria-label={t("home.search_placeholder")}
        placeholder={`${t("home.search_placeholder")} (${t("home.search_focus_hint")})`}
        onChange={(e) => setText(e.target.value)}
        onClear={() => setText("")}
      />
    </label>
  );
}

function SortDropdown({ state, onChange }: { state: HomeState; onChange: (sort: string, order: string) => void }) {
  const t = useT();
  const current = sortOptionOf(state) ?? SORT_OPTIONS[0]!;
  return (
    <Menu>
      <MenuTrigger asChild>
        <Button variant="outline" size="sm" trailingIcon={<ChevronDown size={14} />} aria-label={`${t("home.sort.label")}: ${t(current.labelKey)}`}>
          {t(current.labelKey)}
        </Button>
      </MenuTrigger>
      <MenuContent align="end">
        {SORT_OPTIONS.map((option) => (
          <MenuItem
            key={option.id}
            onSelect={() => onChange(option.sort, option.order)}
            hint={option.id === current.id ? <Check size={14} aria-hidden="true" /> : undefined}
          >
            {t(option.labelKey)}
          </MenuItem>
        ))}
      </MenuContent>
    </Menu>
  );
}

export function DashboardPage() {
  const t = useT();
  const language = useInterfaceLanguage();
  usePageTitle(t("home.title"));
  const [query, setQuery] = useSearchParams();
  const state = readHomeState(query);
  const params = listParamsOf(state);
  const { rename, toggleFavorite, remove } = useDocumentActions();
  const [pendingDelete, setPendingDelete] = useState<DocumentListItem | null>(null);

  const list = useInfiniteQuery({
    queryKey: queryKeys.documents.list({ ...params }),
    queryFn: ({ pageParam }) => listDocuments({ ...params, cursor: pageParam }),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (last) => (last.hasMore && last.cursor ? last.cursor : undefined),
  });
  const items = list.data?.pages.flatMap((page) => page.items) ?? [];

  const scrollArea = useRef<HTMLDivElement>(null);
  const sentinel = useRef<HTMLDivElement>(null);
  const { hasNextPage, isFetchingNextPage, fetchNextPage, isFetchNextPageError } = list;
  useEffect(() => {
    const target = sentinel.current;
    if (!target || !hasNextPage || isFetchingNextPage || isFetchNextPageError || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) void fetchNextPage();
      },
      { root: scrollArea.current, rootMargin: `0px 0px ${NEXT_PAGE_MARGIN_PX}px 0px` },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [hasNextPage, isFetchingNextPage, isFetchNextPageError, fetchNextPage, items.length]);

  const setSearch = (text: string) => setQuery((q) => withParam(q, "search", text), { replace: true });
  const setSort = (sort: string, order: string) =>
    setQuery((q) => withParam(withParam(q, "sort", sort === "updatedAt" ? null : sort), "order", order === "desc" ? null : order));

  const now = new Date();
  let body;
  if (list.isPending) {
    body = <PageSkeleton variant="list" />;
  } else if (list.isError) {
    body = (
      <EmptyState
        title={t("home.load_error")}
        description={list.error.message || undefined}
        action={<Button variant="outline" onClick={() => void list.refetch()}>{t("common.retry")}</Button>}
      />
    );
  } else if (items.length === 0) {
    body = params.search ? (
      <EmptyState icon={<Search size={28} />} title={t("home.no_results")} />
    ) : (
      <EmptyState
        icon={<FileText size={28} />}
        title={t("home.empty")}
        action={
          <Button asChild variant="brand">
            <Link to="/documents/new">{t("home.create_one")}</Link>
          </Button>
        }
      />
    );
  } else {
    body = (
      <>
        <ul className="home-list" aria-label={t("home.title")}>
          {items.map((doc) => (
            <DocumentRow
              key={doc.id}
              doc={doc}
              language={language}
              now={now}
              onRename={rename}
              onToggleFavorite={(d) => void toggleFavorite(d)}
              onDelete={setPendingDelete}
            />
          ))}
        </ul>
        <div ref={sentinel} className="home-list__sentinel" aria-hidden="true" />
        {isFetchingNextPage ? (
          <div className="home-list__more">
            <Spinner />
          </div>
        ) : null}
        {isFetchNextPageError ? (
          <div className="home-list__more">
            <span>{t("home.load_more_error")}</span>
            <Button variant="outline" size="sm" onClick={() => void fetchNextPage()}>
              {t("common.retry")}
            </Button>
          </div>
        ) : null}
      </>
    );
  }

  return (
    <div className="home-page">
      <header className="home-header">
        <h1 className="home-header__title">{t("home.title")}</h1>
        <Button asChild variant="brand" size="sm">
          <Link to="/documents/new">
            <Plus size={16} aria-hidden="true" />
            {t("sidebar.new_document")}
          </Link>
        </Button>
      </header>
      <div className="home-toolbar">
        <SearchField value={state.search} onCommit={setSearch} />
        <SortDropdown state={state} onChange={setSort} />
      </div>
      <div ref={scrollArea} className="home-scroll">
        {body}
      </div>
      <ConfirmDialog
        open={pendingDelete !== null}
        onOpenChange={(open) => {
          if (!open) setPendingDelete(null);
        }}
        tone="destructive"
        title={t("sidebar.delete_doc_confirm_title")}
        description={t("sidebar.delete_doc_confirm_description", { title: pendingDelete?.title ?? "" })}
        cancelLabel={t("home.cancel")}
        confirmLabel={t("home.delete")}
        onConfirm={() => {
          if (pendingDelete) void remove(pendingDelete);
          setPendingDelete(null);
        }}
      />
    </div>
  );
}
