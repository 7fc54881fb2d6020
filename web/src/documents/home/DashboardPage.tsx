// The documents home: the writer's folders and documents as a searchable, filterable,
// sortable list or grid, with selection and bulk actions, the trash, Word import,
// drag and drop into folders and a keyboard map. Page state lives in the URL so that
// reloads and links keep it; the view (list or grid) is remembered in this browser.
import {
  DndContext,
  DragOverlay,
  PointerSensor,
  pointerWithin,
  rectIntersection,
  useDroppable,
  useSensor,
  useSensors,
  type CollisionDetection,
  type DragEndEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { useInfiniteQuery, useQuery } from "@tanstack/react-query";
import { useVirtualizer } from "@tanstack/react-virtual";
import { FileText, Folder, FolderPlus, Plus, RotateCcw, Search, Star, Trash2, Upload, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import { useStore } from "zustand";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import { useCurrentPlan } from "../../core/flags/sessionLink.ts";
import { useInterfaceLanguage, useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { isTypingTarget } from "../../core/ui/typingTarget.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { listDocuments } from "../../core/documents/documentsApi.ts";
import type { DocumentListItem } from "../../core/documents/documentTypes.ts";
import { MoveToFolderButton } from "../../core/documents/MoveToFolderMenu.tsx";
import {
  canCreateIn,
  findFolder,
  folderDepth,
  FOLDERS_FRESH_HOME_MS,
  folderTreeQuery,
  moveOptions,
  type FolderNode,
} from "../../core/documents/folders.ts";
import { useMoveDocuments } from "../../core/documents/listCache.ts";
import { useQuota } from "../../billing/index.ts";
import { Button } from "../../ui/Button.tsx";
import { EmptyState } from "../../ui/EmptyState.tsx";
import { Spinner } from "../../ui/Loader.tsx";
import { PageSkeleton } from "../../ui/PageSkeleton.tsx";
import { ConfirmDialog, Tooltip } from "../../ui/overlays.tsx";
import { DocumentCard, DocumentRow, type DocumentItemProps } from "./DocumentRow.tsx";
import { FolderEntry, FolderUpEntry, type FolderAction } from "./FolderEntry.tsx";
import { FolderNameDialog } from "./FolderNameDialog.tsx";
import { HomeCards } from "./HomeCards.tsx";
import { HomeBreadcrumb } from "./HomeBreadcrumb.tsx";
import { FilterMenu, SearchField, SelectAll, SortDropdown, ViewToggle, type FilterChange, type HomeView, type SearchFieldHandle } from "./HomeToolbar.tsx";
import { DocumentChips, useDocumentChips } from "./homeChips.tsx";
import {
  foldersListed,
  listParamsOf,
  NEXT_PAGE_MARGIN_PX,
  readHomeState,
  withParam,
} from "./homeState.ts";
import { depthWarning, useFolderActions } from "./useFolderActions.ts";
import { useDocumentActions } from "./useDocumentActions.ts";
import { DOCX_ACCEPT, useWordImport } from "./useWordImport.ts";
import "./home.css";

const VIEW_KEY = "kestro-fm-view";
/** Longer lists in list view without folders mount only the rows near the viewport. */
export const VIRTUALISE_ABOVE = 120;
const ROW_PITCH_PX = 64;
const OVERSCAN_ROWS = 10;
const TRASH_COUNT_FRESH_MS = 10_000;
const isMac = typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform);

function readView(): HomeView {
  try {
    return localStorage.getItem(VIEW_KEY) === "grid" ? "grid" : "list";
  } catch {
    return "list";
  }
}

function useView(): [HomeView, (view: HomeView) => void] {
  const [view, setViewState] = useState<HomeView>(readView);
  const setView = useCallback((next: HomeView) => {
    setViewState(next);
    try {
      localStorage.setItem(VIEW_KEY, next);
    } catch {
      // A browser that refuses storage keeps the view for this visit only.
    }
  }, []);
  return [view, setView];
}

/** A new account lands once in its welcome document. */
function useWelcomeDocumentLanding() {
  const navigate = useNavigate();
  const user = useStore(authStore, (s) => s.user);
  useEffect(() => {
    if (!user?.welcomeDocumentId) return;
    const key = `kestro.welcomeDocLanded.${user.id}`;
    try {
      if (localStorage.getItem(key)) return;
      localStorage.setItem(key, "1");
    } catch {
      return;
    }
    void navigate(`/documents/${user.welcomeDocumentId}`, { replace: true });
  }, [user, navigate]);
}

function RootDropArea({ enabled, children, scrollRef }: { enabled: boolean; children: ReactNode; scrollRef: React.RefObject<HTMLDivElement | null> }) {
  const drop = useDroppable({ id: "root", data: { kind: "folder", id: null }, disabled: !enabled });
  return (
    <div
      ref={(node) => {
        drop.setNodeRef(node);
        scrollRef.current = node;
      }}
      className="home-scroll"
      data-drop-over={drop.isOver ? "" : undefined}
    >
      {children}
    </div>
  );
}

// The target under the pointer (the innermost one: a folder row before the list area
// around it); without a pointer position, the one the dragged item overlaps most.
const collisions: CollisionDetection = (args) => {
  const under = pointerWithin(args);
  return under.length > 0 ? under : rectIntersection(args);
};

type Confirm =
  | { kind: "delete"; docs: DocumentListItem[] }
  | { kind: "restore"; docs: DocumentListItem[] }
  | { kind: "empty_trash" }
  | { kind: "delete_folder"; folder: FolderNode; withDocuments: boolean };

interface MoveMode {
  doc: DocumentListItem;
  index: number;
}

export function DashboardPage() {
  const t = useT();
  const language = useInterfaceLanguage();
  const navigate = useNavigate();
  usePageTitle(t("home.title"));
  useWelcomeDocumentLanding();
  const [query, setQuery] = useSearchParams();
  const state = readHomeState(query);
  const params = listParamsOf(state);
  const trash = state.scope === "trash";
  const plan = useCurrentPlan();
  const [view, setView] = useView();
  const actions = useDocumentActions();
  const moveDocuments = useMoveDocuments();
  const wordImport = useWordImport();
  const quota = useQuota();

  const tree = useQuery(folderTreeQuery(FOLDERS_FRESH_HOME_MS));
  const folders = useMemo(() => tree.data ?? [], [tree.data]);
  const folderActions = useFolderActions(folders, plan);
  const openFolder = findFolder(folders, state.folderId);

  const list = useInfiniteQuery({
    queryKey: queryKeys.documents.list({ ...params }),
    queryFn: ({ pageParam, signal }) => listDocuments({ ...params, cursor: pageParam }, { signal }),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (last) => (last.hasMore && last.cursor ? last.cursor : undefined),
  });
  const trashCount = useQuery({
    queryKey: queryKeys.documents.list({ deletedOnly: true, limit: 1, count: true }),
    queryFn: ({ signal }) => listDocuments({ deletedOnly: true, limit: 1 }, { signal }),
    staleTime: TRASH_COUNT_FRESH_MS,
  });
  const trashOffered = (trashCount.data?.total ?? 0) > 0;

  const loaded = useMemo(() => list.data?.pages.flatMap((page) => page.items) ?? [], [list.data]);
  const docs = state.showDocuments ? loaded : [];
  const firstPage = list.data?.pages[0];

  const shownFolders = useMemo(() => {
    if (!foldersListed(state)) return [];
    const children = state.folderId ? (openFolder?.children ?? []) : folders;
    const ascending = state.sort === "title" || state.order === "asc";
    const collator = new Intl.Collator(language, { sensitivity: "base" });
    return [...children].sort((a, b) => (ascending ? 1 : -1) * collator.compare(a.name, b.name));
  }, [state, openFolder, folders, language]);

  // ---- selection ----
  const [selection, setSelection] = useState<string[]>([]);
  const paramsKey = JSON.stringify(params);
  useEffect(() => setSelection([]), [paramsKey]);
  useEffect(() => {
    const visible = new Set(docs.map((d) => d.id));
    setSelection((current) => (current.every((id) => visible.has(id)) ? current : current.filter((id) => visible.has(id))));
  }, [docs]);
  const selectedDocs = useMemo(() => {
    const byId = new Map(docs.map((d) => [d.id, d]));
    return selection.map((id) => byId.get(id)).filter((d): d is DocumentListItem => d !== undefined);
  }, [selection, docs]);
  const toggleSelect = useCallback((doc: DocumentListItem) => {
    setSelection((current) => (current.includes(doc.id) ? current.filter((id) => id !== doc.id) : [...current, doc.id]));
  }, []);
  const focusedDoc = selectedDocs[0] ?? docs[0] ?? null;

  // ---- dialogs ----
  const [confirm, setConfirm] = useState<Confirm | null>(null);
  const [newFolderParent, setNewFolderParent] = useState<string | null | undefined>(undefined);
  const [renamingFolder, setRenamingFolder] = useState<FolderNode | null>(null);
  const [creatingFolder, setCreatingFolder] = useState(false);
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const [moveMode, setMoveMode] = useState<MoveMode | null>(null);
  const searchField = useRef<SearchFieldHandle>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  const setParam = (changes: Record<string, string | null>, replace = false) =>
    setQuery((q) => Object.entries(changes).reduce((acc, [key, value]) => withParam(acc, key, value), q), { replace });
  const setSearch = (text: string) => setParam({ search: text }, true);
  const setSort = (sort: string, order: string) => setParam({ sort: sort === "updatedAt" ? null : sort, order: order === "desc" ? null : order });
  const setFilter = (change: FilterChange) => {
    const next: Record<string, string | null> = {};
    if (change.scope !== undefined) next.filter = change.scope === "all" ? null : change.scope;
    if (change.sharedOnly !== undefined) next.sharedOnly = change.sharedOnly ? "true" : null;
    if (change.dateRange !== undefined) next.dateRange = change.dateRange === "any" ? null : change.dateRange;
    if (change.showFolders !== undefined) next.showFolders = change.showFolders ? null : "false";
    if (change.showDocuments !== undefined) next.showDocuments = change.showDocuments ? null : "false";
    setParam(next);
  };

  const askNewFolder = useCallback(
    (parentId: string | null) => {
      if (folderActions.mayCreateIn(parentId)) setNewFolderParent(parentId);
    },
    [folderActions],
  );

  const onFolderAction = (folder: FolderNode, action: FolderAction) => {
    if (action === "new_subfolder") askNewFolder(folder.id);
    else if (action === "rename") setRenamingFolder(folder);
    else setConfirm({ kind: "delete_folder", folder, withDocuments: action === "delete_with_documents" });
  };

  const askDelete = useCallback((docs: DocumentListItem[]) => {
    if (docs.length > 0) setConfirm({ kind: "delete", docs });
  }, []);

  // ---- paging ----
  const scrollArea = useRef<HTMLDivElement | null>(null);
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
  }, [hasNextPage, isFetchingNextPage, isFetchNextPageError, fetchNextPage, docs.length]);

  // ---- virtualisation ----
  const virtualised = view === "list" && !foldersListed(state) && docs.length > VIRTUALISE_ABOVE;
  const listStart = useRef<HTMLUListElement>(null);
  const virtualizer = useVirtualizer({
    count: docs.length,
    getScrollElement: () => scrollArea.current,
    estimateSize: () => ROW_PITCH_PX,
    overscan: OVERSCAN_ROWS,
    enabled: virtualised,
    scrollMargin: listStart.current?.offsetTop ?? 0,
    // Rows for a first paint before the scroll area has been measured.
    initialRect: { width: 960, height: 720 },
  });

  // ---- drag and drop ----
  const dragEnabled = state.scope === "all";
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 6 } }));
  const [dragging, setDragging] = useState<{ kind: string; label: string } | null>(null);
  const movePending = useRef(false);
  const justDragged = useRef(false);
  const onDragStart = (event: DragStartEvent) => {
    const data = event.active.data.current as { kind: string; label: string } | undefined;
    if (data) setDragging({ kind: data.kind, label: data.label });
  };
  const onDragEnd = (event: DragEndEvent) => {
    setDragging(null);
    // The click that ends a drag must not open what was dragged.
    justDragged.current = true;
    setTimeout(() => (justDragged.current = false), 0);
    const active = event.active.data.current as { kind: string; id: string } | undefined;
    const over = event.over?.data.current as { kind: string; id: string | null } | undefined;
    if (!active || !over || movePending.current) return;
    const target = over.id;
    movePending.current = true;
    const done = () => (movePending.current = false);
    if (active.kind === "document") {
      const doc = loaded.find((d) => d.id === active.id);
      if (!doc || doc.folderId === target) return done();
      void moveDocuments([doc.id], target).finally(done);
    } else {
      void folderActions.move(active.id, target).finally(done);
    }
  };

  // ---- keyboard ----
  const targets = useMemo(() => [{ id: null as string | null, name: t("sidebar.document_menu.move_to_root") }, ...moveOptions(folders)], [folders, t]);
  const keyState = useRef({ docs, focusedDoc, selectedDocs, moveMode, targets, trash, confirm, newFolderParent, renamingFolder });
  keyState.current = { docs, focusedDoc, selectedDocs, moveMode, targets, trash, confirm, newFolderParent, renamingFolder };
  const listReady = list.isSuccess;
  useEffect(() => {
    if (!listReady) return;
    const onKey = (e: KeyboardEvent) => {
      const s = keyState.current;
      if (s.confirm || s.newFolderParent !== undefined || s.renamingFolder) return;
      const mod = isMac ? e.metaKey : e.ctrlKey;
      const typing = isTypingTarget(e.target);
      const onControl = e.target instanceof Element && e.target.closest("a, button, [role='menuitem'], input, textarea, select") !== null;
      const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
      const take = () => {
        e.preventDefault();
        e.stopPropagation();
      };

      if (s.moveMode) {
        const last = s.targets.length - 1;
        if (key === "ArrowDown" || key === "ArrowUp") {
          take();
          const step = key === "ArrowDown" ? 1 : -1;
          setMoveMode({ ...s.moveMode, index: Math.min(last, Math.max(0, s.moveMode.index + step)) });
        } else if (key === "Enter" || key === " ") {
          take();
          const target = s.targets[s.moveMode.index]?.id ?? null;
          const doc = s.moveMode.doc;
          setMoveMode(null);
          if (doc.folderId !== target) void moveDocuments([doc.id], target);
        } else if (key === "Escape") {
          take();
          setMoveMode(null);
        }
        return;
      }

      if (mod && !e.altKey) {
        if (key === "f") {
          take();
          searchField.current?.focusAndSelect();
        } else if (key === "a" && !typing) {
          take();
          setSelection(s.docs.map((d) => d.id));
        } else if (key === "n" && e.shiftKey) {
          take();
          askNewFolder(state.folderId);
        } else if (key === "1" || key === "2") {
          take();
          setView(key === "1" ? "list" : "grid");
        } else if (key === "d" && !typing && s.focusedDoc && !s.trash) {
          take();
          void actions.toggleFavorite(s.focusedDoc);
        }
        return;
      }
      if (typing || e.altKey || e.ctrlKey || e.metaKey) return;
      if (key === "Escape" && s.selectedDocs.length > 0) {
        take();
        setSelection([]);
      } else if ((key === "Backspace" || key === "Delete") && s.selectedDocs.length > 0) {
        take();
        askDelete(s.selectedDocs);
      } else if (key === "F2" && s.focusedDoc && !s.trash) {
        take();
        setRenamingId(s.focusedDoc.id);
      } else if (key === "Enter" && !onControl && s.focusedDoc && !s.trash) {
        take();
        void navigate(`/documents/${s.focusedDoc.id}`);
      } else if (key === " " && !onControl && s.focusedDoc && !s.trash) {
        take();
        const doc = s.focusedDoc;
        const here = Math.max(0, s.targets.findIndex((target) => target.id === doc.folderId));
        setMoveMode({ doc, index: here });
        addNotification({ type: "info", title: t("home.move_mode"), message: t("home.keyboard_dnd_started") });
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [listReady, askNewFolder, askDelete, setView, actions, moveDocuments, navigate, state.folderId, t]);
  useEffect(() => setMoveMode(null), [paramsKey]);

  // ---- chips ----
  const chips = useDocumentChips(docs);

  // ---- rendering ----
  const now = new Date();
  const itemProps = (doc: DocumentListItem): DocumentItemProps => ({
    doc,
    language,
    now,
    trash,
    selected: selection.includes(doc.id),
    focused: moveMode?.doc.id === doc.id,
    renaming: renamingId === doc.id,
    draggable: dragEnabled,
    onRenamingChange: (on) => setRenamingId(on ? doc.id : null),
    onToggleSelect: toggleSelect,
    onRename: actions.rename,
    onToggleFavorite: (d) => void actions.toggleFavorite(d),
    onDelete: (d) => askDelete([d]),
    onRestore: (d) => setConfirm({ kind: "restore", docs: [d] }),
    onMove: (d, folderId) => void moveDocuments([d.id], folderId),
    chips: <DocumentChips chips={chips} documentId={doc.id} />,
  });
  const Item = view === "grid" ? DocumentCard : DocumentRow;
  const parentOfOpen = openFolder?.parentId ? findFolder(folders, openFolder.parentId) : null;

  const quotaDocs = quota.data?.features.documents;
  const atLimit = quotaDocs !== undefined && quotaDocs.limit !== null && quotaDocs.used >= quotaDocs.limit;
  // Unknown until the tree has the open folder; the dialog checks again when asked.
  const createBlocked = state.folderId !== null && folderDepth(folders, state.folderId) !== null && !canCreateIn(folders, state.folderId, plan);

  let body: ReactNode;
  if (list.isPending) {
    body = <PageSkeleton variant={view} />;
  } else if (list.isError) {
    body = (
      <EmptyState
        title={t("home.load_error")}
        description={list.error.message || undefined}
        action={<Button variant="outline" onClick={() => void list.refetch()}>{t("common.retry")}</Button>}
      />
    );
  } else {
    const showUp = foldersListed(state) && state.folderId !== null;
    const nothing = docs.length === 0 && shownFolders.length === 0;
    let empty: ReactNode = null;
    if (nothing) {
      const create = (
        <Button asChild variant="brand">
          <Link to="/documents/new">{t("home.create_one")}</Link>
        </Button>
      );
      if (params.search) empty = <EmptyState icon={<Search size={28} />} title={t("home.no_results")} />;
      else if (trash) empty = <EmptyState icon={<Trash2 size={28} />} title={t("home.trash_empty")} />;
      else if (state.scope === "favorites") empty = <EmptyState icon={<Star size={28} />} title={t("sidebar.empty_favorites")} />;
      else if (state.folderId)
        empty = <EmptyState icon={<Folder size={28} />} title={t("home.no_documents_in_folder", { name: openFolder?.name ?? state.folderId })} action={create} />;
      else empty = <EmptyState icon={<FileText size={28} />} title={t("home.empty")} action={create} />;
    }
    const folderItems = (
      <>
        {showUp ? <FolderUpEntry parent={parentOfOpen} grid={view === "grid"} /> : null}
        {shownFolders.map((folder) => (
          <FolderEntry key={folder.id} folder={folder} grid={view === "grid"} draggable={dragEnabled} onAction={onFolderAction} />
        ))}
      </>
    );
    body = (
      <>
        {view === "grid" ? (
          <ul className="home-grid" aria-label={t("home.title")}>
            {folderItems}
            {docs.map((doc) => (
              <DocumentCard key={doc.id} {...itemProps(doc)} />
            ))}
          </ul>
        ) : virtualised ? (
          <ul ref={listStart} className="home-list home-list--virtual" aria-label={t("home.title")} style={{ height: virtualizer.getTotalSize() }}>
            {virtualizer.getVirtualItems().map((row) => {
              const doc = docs[row.index]!;
              return (
                <div
                  key={doc.id}
                  className="home-list__slot"
                  style={{ transform: `translateY(${row.start - virtualizer.options.scrollMargin}px)` }}
                >
                  <Item {...itemProps(doc)} />
                </div>
              );
            })}
          </ul>
        ) : (
          <ul ref={listStart} className="home-list" aria-label={t("home.title")}>
            {folderItems}
            {docs.map((doc) => (
              <Item key={doc.id} {...itemProps(doc)} />
            ))}
          </ul>
        )}
        {empty}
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

  const retention = trash && firstPage?.trashRetentionDays !== undefined;
  const newFolderButton = (
    <Button
      variant="outline"
      size="sm"
      leadingIcon={<FolderPlus size={16} />}
      disabled={createBlocked}
      aria-label={t("sidebar.folder_create")}
      onClick={() => askNewFolder(state.folderId)}
    >
      <span className="home-header__label">{t("sidebar.folder_create")}</span>
    </Button>
  );

  return (
    <div
      className="home-page"
      onClickCapture={(e) => {
        if (!justDragged.current) return;
        e.preventDefault();
        e.stopPropagation();
      }}
    >
      <header className="home-header">
        <div className="home-header__titles">
          <h1 className="home-header__title">{t("home.title")}</h1>
          <HomeBreadcrumb tree={folders} openId={state.folderId} />
        </div>
        <div className="home-header__actions">
          {trash ? (
            <Button variant="soft_destructive" size="sm" leadingIcon={<Trash2 size={16} />} disabled={docs.length === 0} onClick={() => setConfirm({ kind: "empty_trash" })}>
              {t("home.empty_trash")}
            </Button>
          ) : (
            <>
              {createBlocked ? (
                <Tooltip label={depthWarning(plan)}>
                  <span tabIndex={0}>{newFolderButton}</span>
                </Tooltip>
              ) : (
                newFolderButton
              )}
              <Button
                variant="outline"
                size="sm"
                leadingIcon={wordImport.busy ? <Spinner /> : <Upload size={16} />}
                disabled={wordImport.busy}
                aria-label={t("home.import_docx")}
                title={t("home.import_docx")}
                onClick={() => fileInput.current?.click()}
              >
                <span className="home-header__label">{wordImport.busy ? t("home.importing") : t("home.import_docx_short")}</span>
              </Button>
              <input
                ref={fileInput}
                type="file"
                hidden
                accept={DOCX_ACCEPT}
                data-testid="docx-input"
                onChange={(e) => {
                  const file = e.target.files?.[0];
                  e.target.value = "";
                  if (file) void wordImport.importFile(file);
                }}
              />
              <Button asChild variant="brand" size="sm">
                <Link to="/documents/new" aria-label={t("sidebar.new_document")}>
                  <Plus size={16} aria-hidden="true" />
                  <span className="home-header__label">{t("sidebar.new_document")}</span>
                </Link>
              </Button>
            </>
          )}
        </div>
      </header>

      {!trash ? <HomeCards /> : null}
      {atLimit && quotaDocs ? (
        <div className="home-notice" role="status">
          {t("home.free_limit_message", { used: quotaDocs.used, limit: quotaDocs.limit ?? 0 })}
        </div>
      ) : null}
      {retention ? (
        <div className="home-notice home-notice--quiet" role="status">
          {t("home.trash_retention_days", { count: firstPage!.trashRetentionDays! })}
          {firstPage?.trashRetentionCutoff
            ? ` ${t("home.trash_retention_cutoff", { date: new Intl.DateTimeFormat(language, { dateStyle: "medium" }).format(new Date(firstPage.trashRetentionCutoff)) })}`
            : null}
        </div>
      ) : null}

      {!trash && list.isSuccess ? (
        <div className="home-stats">
          <button type="button" className="home-stat" onClick={() => setFilter({ scope: "all", sharedOnly: false, dateRange: "any" })}>
            <span className="home-stat__value">{loaded.length.toLocaleString(language)}</span>
            <span className="home-stat__label">{t("home.stat.docs")}</span>
          </button>
          <div className="home-stat" title={t("home.stat.loaded_hint")}>
            <span className="home-stat__value">{loaded.reduce((sum, d) => sum + d.wordCount, 0).toLocaleString(language)}</span>
            <span className="home-stat__label">{t("home.stat.words")}</span>
          </div>
          <button
            type="button"
            className="home-stat"
            aria-pressed={state.scope === "favorites"}
            onClick={() => setFilter({ scope: state.scope === "favorites" ? "all" : "favorites" })}
          >
            <span className="home-stat__value">{loaded.filter((d) => d.isFavorite).length.toLocaleString(language)}</span>
            <span className="home-stat__label">{t("home.stat.starred")}</span>
          </button>
          <div className="home-stat">
            <span className="home-stat__value">{shownFolders.length.toLocaleString(language)}</span>
            <span className="home-stat__label">{t("home.stat.folders")}</span>
          </div>
        </div>
      ) : null}

      <div className="home-toolbar">
        <SelectAll selected={selectedDocs.length} total={docs.length} onChange={(all) => setSelection(all ? docs.map((d) => d.id) : [])} />
        <SearchField ref={searchField} value={state.search} onCommit={setSearch} />
        <SortDropdown state={state} onChange={setSort} />
        <FilterMenu state={state} trashOffered={trashOffered} onChange={setFilter} />
        <ViewToggle view={view} onChange={setView} />
      </div>

      {selectedDocs.length > 0 ? (
        <div className="home-bulk" role="region" aria-label={t("home.bulk_label")}>
          <span className="home-bulk__count">{t("home.bulk_selected", { count: selectedDocs.length })}</span>
          <Button variant="ghost" size="sm" leadingIcon={<X size={14} />} onClick={() => setSelection([])}>
            {t("home.bulk_clear")}
          </Button>
          <span className="home-bulk__spacer" />
          {trash ? (
            <Button variant="outline" size="sm" leadingIcon={<RotateCcw size={14} />} onClick={() => setConfirm({ kind: "restore", docs: selectedDocs })}>
              {t("home.restore")}
            </Button>
          ) : (
            <MoveToFolderButton onMove={(folderId) => void moveDocuments(selection, folderId).then(() => setSelection([]))} />
          )}
          <Button variant="soft_destructive" size="sm" leadingIcon={<Trash2 size={14} />} onClick={() => askDelete(selectedDocs)}>
            {trash ? t("home.delete_permanently") : t("home.bulk_delete")}
          </Button>
        </div>
      ) : null}

      {moveMode ? (
        <div className="home-move" role="status" aria-live="polite">
          {t("home.move_target", { title: moveMode.doc.title, target: targets[moveMode.index]?.name.trim() ?? "" })}
        </div>
      ) : null}

      <DndContext sensors={sensors} collisionDetection={collisions} onDragStart={onDragStart} onDragEnd={onDragEnd} onDragCancel={() => setDragging(null)}>
        <RootDropArea enabled={dragEnabled} scrollRef={scrollArea}>
          {body}
        </RootDropArea>
        <DragOverlay dropAnimation={null}>
          {dragging ? (
            <div className="home-drag">
              {dragging.kind === "folder" ? <Folder size={16} aria-hidden="true" /> : <FileText size={16} aria-hidden="true" />}
              <span>{dragging.label || t("home.row.untitled")}</span>
            </div>
          ) : null}
        </DragOverlay>
      </DndContext>

      <FolderNameDialog
        open={newFolderParent !== undefined}
        title={t("home.new_folder")}
        label={t("home.new_folder_prompt_label")}
        confirmLabel={t("sidebar.folder_create")}
        initial=""
        pending={creatingFolder}
        onCancel={() => setNewFolderParent(undefined)}
        onSubmit={(name) => {
          const parent = newFolderParent ?? null;
          setCreatingFolder(true);
          void folderActions.create(name, parent).then((folder) => {
            setCreatingFolder(false);
            if (!folder) return;
            setNewFolderParent(undefined);
            setParam({ folderId: folder.id });
          });
        }}
      />
      <FolderNameDialog
        open={renamingFolder !== null}
        title={t("sidebar.folder_menu.rename")}
        label={t("home.new_folder_prompt_label")}
        confirmLabel={t("home.rename")}
        initial={renamingFolder?.name ?? ""}
        onCancel={() => setRenamingFolder(null)}
        onSubmit={(name) => {
          if (renamingFolder) void folderActions.rename(renamingFolder, name);
          setRenamingFolder(null);
        }}
      />
      <ConfirmationDialogs
        confirm={confirm}
        onClose={() => setConfirm(null)}
        onConfirm={(c) => {
          setConfirm(null);
          if (c.kind === "delete") void actions.remove(c.docs, { permanently: trash }).then((ok) => ok && setSelection([]));
          else if (c.kind === "restore") void actions.restoreFromTrash(c.docs).then((ok) => ok && setSelection([]));
          else if (c.kind === "empty_trash") void actions.emptyTheTrash();
          else
            void folderActions.remove(c.folder, c.withDocuments).then((ok) => {
              if (ok && state.folderId) setParam({ folderId: null });
            });
        }}
        trash={trash}
      />
    </div>
  );
}

function ConfirmationDialogs({
  confirm,
  trash,
  onClose,
  onConfirm,
}: {
  confirm: Confirm | null;
  trash: boolean;
  onClose: () => void;
  onConfirm: (confirm: Confirm) => void;
}) {
  const t = useT();
  let title = "";
  let description = "";
  let confirmLabel = t("home.delete");
  let tone: "default" | "destructive" = "destructive";
  if (confirm?.kind === "delete") {
    const one = confirm.docs.length === 1;
    const name = confirm.docs[0]?.title ?? "";
    if (trash) {
      title = t("home.permanent_title");
      description = one ? t("home.permanent_one") : t("home.permanent_many", { count: confirm.docs.length });
      confirmLabel = t("home.delete_permanently");
    } else {
      title = one ? t("sidebar.delete_doc_confirm_title") : t("home.bulk_delete_confirm_title", { count: confirm.docs.length });
      description = one ? t("sidebar.delete_doc_confirm_description", { title: name }) : t("home.bulk_delete_confirm_description");
    }
  } else if (confirm?.kind === "restore") {
    const one = confirm.docs.length === 1;
    title = one ? t("home.restore_document") : t("home.restore_documents");
    description = one
      ? t("home.restore_from_trash_single", { title: confirm.docs[0]?.title ?? "" })
      : t("home.restore_from_trash_many", { count: confirm.docs.length });
    confirmLabel = t("home.restore");
    tone = "default";
  } else if (confirm?.kind === "empty_trash") {
    title = t("home.empty_trash");
    description = t("home.empty_trash_confirm_description");
    confirmLabel = t("home.empty_trash");
  } else if (confirm?.kind === "delete_folder") {
    title = t("home.delete_folder_title");
    const entry = confirm.withDocuments ? "sidebar.folder_menu.delete_with_documents" : "sidebar.folder_menu.delete_folder";
    description = `${t(entry)}: ${confirm.folder.name}`;
    confirmLabel = t("sidebar.delete_doc_confirm_submit");
  }
  return (
    <ConfirmDialog
      open={confirm !== null}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      tone={tone}
      icon={confirm?.kind === "restore" ? <RotateCcw size={20} /> : undefined}
      title={title}
      description={description}
      cancelLabel={t("home.cancel")}
      confirmLabel={confirmLabel}
      onConfirm={() => {
        if (confirm) onConfirm(confirm);
      }}
    />
  );
}
