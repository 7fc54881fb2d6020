// The open artifacts of the workspace as tabs (documents, PDFs, graphs, certificates),
// per signed-in user and project, for the browser tab's life: held in memory and
// mirrored to session storage after every change, so a reload brings them back.
import { create } from "zustand";
import { authStore } from "../../core/session/authStore.ts";
import { t } from "../../core/i18n/t.ts";

export type TabKind = "document" | "pdf" | "graph" | "certificate";

export interface WorkspaceTab {
  /** kind + ":" + artifactId */
  id: string;
  kind: TabKind;
  artifactId: string;
  title: string;
  isDirty: boolean;
  isPreview: boolean;
  /** PDF tabs only: a positive page number. */
  pdfPage?: number;
  lastActiveAt: number;
}

export interface SplitState {
  secondaryTabId: string | null;
  ratio: number;
}

export interface WorkspaceState {
  /** Whose tabs these are ("anon" without a user); fixed by `setProjectId`. */
  userId: string;
  projectId: string | null;
  tabs: WorkspaceTab[];
  activeTabId: string | null;
  split: SplitState;
  /** Newest first. */
  recentlyClosed: WorkspaceTab[];
}

export interface OpenTabInput {
  kind: TabKind;
  artifactId: string;
  title: string;
  isPreview?: boolean;
}

export interface WorkspaceActions {
  setProjectId(projectId: string | null): void;
  openTab(input: OpenTabInput): void;
  promotePreview(id: string): void;
  closeTab(id: string): void;
  setActiveTab(id: string | null): void;
  openAlongside(input: Omit<OpenTabInput, "isPreview">): void;
  dismissSplit(): void;
  setSplitRatio(ratio: number): void;
  restoreClosed(): void;
  setTabDirty(id: string, dirty: boolean): void;
  setPdfPage(artifactId: string, page: number): void;
  updateTabTitle(id: string, title: string): void;
}

export const MAX_TABS = 5;
export const DEFAULT_RATIO = 0.6;
const CLOSED_LIMIT = 10;
const KINDS: readonly TabKind[] = ["document", "pdf", "graph", "certificate"];

export const tabIdOf = (kind: TabKind, artifactId: string) => `${kind}:${artifactId}`;
export const workspaceStorageKey = (userId: string, projectId: string | null) => `kestro:workspace:${userId}:${projectId ?? "Recents"}`;
export const tabScrollKey = (tabId: string) => `kestro:tab:${tabId}`;

type Saved = Pick<WorkspaceState, "tabs" | "activeTabId" | "split" | "recentlyClosed">;

const emptySaved = (): Saved => ({ tabs: [], activeTabId: null, split: { secondaryTabId: null, ratio: DEFAULT_RATIO }, recentlyClosed: [] });

function validTab(raw: unknown): WorkspaceTab | null {
  if (typeof raw !== "object" || raw === null) return null;
  const t = raw as Record<string, unknown>;
  if (typeof t.id !== "string" || typeof t.artifactId !== "string" || typeof t.title !== "string") return null;
  if (!KINDS.includes(t.kind as TabKind)) return null;
  const kind = t.kind as TabKind;
  const tab: WorkspaceTab = {
    id: t.id,
    kind,
    artifactId: t.artifactId,
    title: t.title,
    isDirty: Boolean(t.isDirty),
    isPreview: Boolean(t.isPreview),
    lastActiveAt: typeof t.lastActiveAt === "number" && Number.isFinite(t.lastActiveAt) ? t.lastActiveAt : 0,
  };
  if (kind === "pdf" && Number.isInteger(t.pdfPage) && (t.pdfPage as number) > 0) tab.pdfPage = t.pdfPage as number;
  return tab;
}

/** A stored state as it can be trusted: anything unknown or broken gives the empty state or is dropped. */
export function parseSavedWorkspace(text: string | null): Saved {
  if (text === null) return emptySaved();
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return emptySaved();
  }
  if (typeof raw !== "object" || raw === null || (raw as { v?: unknown }).v !== 1) return emptySaved();
  const r = raw as Record<string, unknown>;
  const list = (value: unknown) => (Array.isArray(value) ? value.map(validTab).filter((t): t is WorkspaceTab => t !== null) : []);
  const tabs = list(r.tabs);
  const ids = new Set(tabs.map((t) => t.id));
  const split = (typeof r.split === "object" && r.split !== null ? r.split : {}) as Record<string, unknown>;
  const ratio = typeof split.ratio === "number" && split.ratio > 0 && split.ratio < 1 ? split.ratio : DEFAULT_RATIO;
  const secondary = typeof split.secondaryTabId === "string" && ids.has(split.secondaryTabId) ? split.secondaryTabId : null;
  return {
    tabs,
    activeTabId: typeof r.activeTabId === "string" && ids.has(r.activeTabId) ? r.activeTabId : null,
    split: { secondaryTabId: secondary, ratio },
    recentlyClosed: list(r.recentlyClosed).slice(0, CLOSED_LIMIT),
  };
}

function loadSaved(userId: string, projectId: string | null): Saved {
  try {
    return parseSavedWorkspace(sessionStorage.getItem(workspaceStorageKey(userId, projectId)));
  } catch (error) {
    console.warn("Failed to load workspace state from sessionStorage", error);
    return emptySaved();
  }
}

function save(state: WorkspaceState): void {
  const saved = { v: 1, tabs: state.tabs, activeTabId: state.activeTabId, split: state.split, recentlyClosed: state.recentlyClosed };
  try {
    sessionStorage.setItem(workspaceStorageKey(state.userId, state.projectId), JSON.stringify(saved));
  } catch (error) {
    console.warn("Failed to save workspace state to sessionStorage", error);
  }
}

function forgetScroll(tabId: string): void {
  try {
    sessionStorage.removeItem(tabScrollKey(tabId));
  } catch {
    // Storage refused: the record only restores a scroll position.
  }
}

const currentUserId = () => authStore.getState().user?.id ?? "anon";

/** Clock of `lastActiveAt`: strictly increasing, so two changes in one millisecond still order. */
let lastStamp = 0;
function stamp(): number {
  lastStamp = Math.max(Date.now(), lastStamp + 1);
  return lastStamp;
}

/**
 * Makes room for one more tab: with `MAX_TABS` or more normal tabs, the least recently
 * active one that is neither active, the split's, nor dirty goes (none when all are kept).
 */
function evict(state: WorkspaceState): WorkspaceTab[] {
  const normal = state.tabs.filter((t) => !t.isPreview);
  if (normal.length < MAX_TABS) return state.tabs;
  const candidates = normal
    .filter((t) => t.id !== state.activeTabId && t.id !== state.split.secondaryTabId && !t.isDirty)
    .sort((a, b) => a.lastActiveAt - b.lastActiveAt);
  const victim = candidates[0];
  return victim ? state.tabs.filter((t) => t.id !== victim.id) : state.tabs;
}

/** Opens or renews a tab; answers the new tab list and the tab's id. */
function withTab(state: WorkspaceState, input: OpenTabInput): WorkspaceTab[] {
  const id = tabIdOf(input.kind, input.artifactId);
  const existing = state.tabs.find((t) => t.id === id);
  if (existing) {
    return state.tabs.map((t) =>
      t.id === id ? { ...t, lastActiveAt: stamp(), isPreview: input.isPreview === false ? false : t.isPreview } : t,
    );
  }
  let tabs = state.tabs;
  if (input.isPreview) {
    // One preview at a time; a preview the writer has changed is kept as a normal tab.
    tabs = tabs.filter((t) => !t.isPreview || t.isDirty).map((t) => (t.isPreview ? { ...t, isPreview: false } : t));
  }
  tabs = evict({ ...state, tabs });
  const tab: WorkspaceTab = {
    id,
    kind: input.kind,
    artifactId: input.artifactId,
    title: input.title,
    isDirty: false,
    isPreview: Boolean(input.isPreview),
    lastActiveAt: stamp(),
  };
  return [...tabs, tab];
}

function mostRecent(tabs: readonly WorkspaceTab[]): WorkspaceTab | null {
  return tabs.reduce<WorkspaceTab | null>((best, t) => (best === null || t.lastActiveAt > best.lastActiveAt ? t : best), null);
}

export const useWorkspaceTabsStore = create<WorkspaceState & WorkspaceActions>()((set, get) => {
  /** Every change is mirrored to session storage. */
  const update = (change: Partial<WorkspaceState>) => {
    set(change);
    save(get());
  };
  const splitShown = () => get().split.secondaryTabId !== null;

  return {
    userId: "anon",
    projectId: null,
    ...emptySaved(),

    setProjectId: (projectId) => {
      const userId = currentUserId();
      set({ userId, projectId, ...loadSaved(userId, projectId) });
    },

    openTab: (input) => {
      const s = get();
      const id = tabIdOf(input.kind, input.artifactId);
      const tabs = withTab(s, input);
      const split = input.kind === "pdf" && splitShown() ? { ...s.split, secondaryTabId: id } : s.split;
      update({ tabs, activeTabId: id, split });
    },

    promotePreview: (id) => update({ tabs: get().tabs.map((t) => (t.id === id ? { ...t, isPreview: false } : t)) }),

    closeTab: (id) => {
      const s = get();
      const closed = s.tabs.find((t) => t.id === id);
      if (!closed) return;
      forgetScroll(id);
      const tabs = s.tabs.filter((t) => t.id !== id);
      const activeTabId = s.activeTabId === id ? (mostRecent(tabs)?.id ?? null) : s.activeTabId;
      const split = s.split.secondaryTabId === id ? { ...s.split, secondaryTabId: null } : s.split;
      const recentlyClosed = [closed, ...s.recentlyClosed.filter((t) => t.id !== id)].slice(0, CLOSED_LIMIT);
      update({ tabs, activeTabId, split, recentlyClosed });
    },

    setActiveTab: (id) => {
      const s = get();
      if (id === null) return update({ activeTabId: null });
      const tab = s.tabs.find((t) => t.id === id);
      if (!tab) return;
      const tabs = s.tabs.map((t) => (t.id === id ? { ...t, lastActiveAt: stamp() } : t));
      const split = tab.kind === "pdf" && splitShown() ? { ...s.split, secondaryTabId: id } : s.split;
      update({ tabs, activeTabId: id, split });
    },

    openAlongside: (input) => {
      const s = get();
      const id = tabIdOf(input.kind, input.artifactId);
      const tabs = withTab(s, { ...input, isPreview: false });
      const active = s.tabs.find((t) => t.id === s.activeTabId);
      const activeTabId = !active || active.kind === "pdf" ? id : s.activeTabId;
      update({ tabs, activeTabId, split: { secondaryTabId: id, ratio: s.split.ratio || DEFAULT_RATIO } });
    },

    dismissSplit: () => update({ split: { ...get().split, secondaryTabId: null } }),

    setSplitRatio: (ratio) => {
      if (!(ratio > 0 && ratio < 1)) return;
      update({ split: { ...get().split, ratio } });
    },

    restoreClosed: () => {
      const s = get();
      const [newest, ...rest] = s.recentlyClosed;
      if (!newest) return;
      if (s.tabs.some((t) => t.id === newest.id)) return update({ recentlyClosed: rest });
      const tabs = withTab({ ...s, recentlyClosed: rest }, { kind: newest.kind, artifactId: newest.artifactId, title: newest.title });
      update({ tabs, activeTabId: newest.id, recentlyClosed: rest });
    },

    setTabDirty: (id, dirty) => {
      const tab = get().tabs.find((t) => t.id === id);
      if (!tab || (tab.isDirty === dirty && (!dirty || !tab.isPreview))) return;
      update({ tabs: get().tabs.map((t) => (t.id === id ? { ...t, isDirty: dirty, isPreview: dirty ? false : t.isPreview } : t)) });
    },

    setPdfPage: (artifactId, page) => {
      if (!Number.isInteger(page) || page <= 0) return;
      const id = tabIdOf("pdf", artifactId);
      if (!get().tabs.some((t) => t.id === id)) return;
      update({ tabs: get().tabs.map((t) => (t.id === id ? { ...t, pdfPage: page } : t)) });
    },

    updateTabTitle: (id, title) => {
      const tab = get().tabs.find((t) => t.id === id);
      if (!tab || tab.title === title) return;
      update({ tabs: get().tabs.map((t) => (t.id === id ? { ...t, title } : t)) });
    },
  };
});

export const workspaceTabsStore = useWorkspaceTabsStore;

/**
 * The tabs kept mounted: the active one, the split's, the document shown in the
 * document pane and the three most recently active PDFs.
 */
export function mountedTabIds(state: Pick<WorkspaceState, "tabs" | "activeTabId" | "split">): Set<string> {
  const ids = new Set<string>();
  if (state.activeTabId) ids.add(state.activeTabId);
  if (state.split.secondaryTabId) ids.add(state.split.secondaryTabId);
  const doc = documentPaneTab(state);
  if (doc) ids.add(doc.id);
  const pdfs = state.tabs.filter((t) => t.kind === "pdf").sort((a, b) => b.lastActiveAt - a.lastActiveAt);
  for (const pdf of pdfs.slice(0, 3)) ids.add(pdf.id);
  return ids;
}

/** The document of the document pane: the active tab when it is one, else the most recently active document. */
export function documentPaneTab(state: Pick<WorkspaceState, "tabs" | "activeTabId">): WorkspaceTab | null {
  const active = state.tabs.find((t) => t.id === state.activeTabId);
  if (active?.kind === "document") return active;
  return mostRecent(state.tabs.filter((t) => t.kind === "document"));
}

/** The route that shows a tab. */
export function tabRoute(tab: Pick<WorkspaceTab, "kind" | "artifactId">): string | null {
  if (tab.kind === "document") return `/documents/${tab.artifactId}`;
  if (tab.kind === "pdf") return `/library/source/${tab.artifactId}`;
  return null;
}

/** The tab a route opens, or null when the route shows no tab. */
export function tabForRoute(pathname: string): OpenTabInput | null {
  let m = /^\/documents\/([^/]+)\/?$/.exec(pathname);
  if (m && m[1] !== "new" && !m[1]!.startsWith(":")) {
    const id = decodeURIComponent(m[1]!);
    return { kind: "document", artifactId: id, title: t("workspace.placeholder_document", { id: id.slice(0, 5) }) };
  }
  m = /^\/library\/source\/([^/]+)\/?$/.exec(pathname);
  if (m && !m[1]!.startsWith(":")) {
    const id = decodeURIComponent(m[1]!);
    return { kind: "pdf", artifactId: id, title: t("workspace.placeholder_pdf", { id: id.slice(0, 5) }), isPreview: true };
  }
  return null;
}
