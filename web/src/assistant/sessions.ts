// The assistant's sessions: the list with its search and filters, the operations on a
// session, and the detail with its stored messages. Every change refreshes all
// assistant queries; sessions the server has not named yet are re-read for a while so
// their titles show up.
import { useCallback, useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { apiClient } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { authStore } from "../core/session/authStore.ts";
import type { ToolEvent } from "./runStore.ts";

export interface CowriterSession {
  id: string;
  title: string;
  documentId: string | null;
  pinned: boolean;
  archivedAt: string | null;
  messageCount: number;
  createdAt: string;
  updatedAt: string;
  pinnedTier?: string;
}

export interface CowriterMessage {
  id: string;
  role: "user" | "assistant" | string;
  content: string;
  createdAt: string;
  toolEvents?: ToolEvent[];
  editedDocumentId?: string | null;
  plan?: unknown;
  context?: unknown;
  selection?: unknown;
  attachments?: unknown;
}

export interface CowriterSessionDetail extends CowriterSession {
  messages: CowriterMessage[];
}

export const SESSION_LIST_STALE_MS = 30_000;
export const SEARCH_DELAY_MS = 250;
export const UNTITLED_REREAD_MS = 3_000;
export const UNTITLED_REREADS = 10;

export const cowriterKeys = {
  all: ["cowriter"] as const,
  sessions: (userId: string | null, filters: object) => ["cowriter", "sessions", userId, filters] as const,
  session: (id: string, userId: string | null) => ["cowriter", "session", id, userId] as const,
};

const unwrap = <T,>(body: unknown): T => ((body as { data?: T } | null)?.data ?? body) as T;

function normalizeSession(raw: Record<string, unknown>): CowriterSession {
  return {
    id: String(raw.id),
    title: typeof raw.title === "string" ? raw.title : "",
    documentId: typeof raw.documentId === "string" ? raw.documentId : null,
    pinned: raw.pinned === true,
    archivedAt: typeof raw.archivedAt === "string" ? raw.archivedAt : raw.archived === true ? new Date(0).toISOString() : null,
    messageCount: typeof raw.messageCount === "number" ? raw.messageCount : 0,
    createdAt: typeof raw.createdAt === "string" ? raw.createdAt : "",
    updatedAt: typeof raw.updatedAt === "string" ? raw.updatedAt : "",
    ...(typeof raw.pinnedTier === "string" ? { pinnedTier: raw.pinnedTier } : {}),
  };
}

export interface SessionFilters {
  documentId?: string;
  q?: string;
  pinned?: boolean;
  includeArchived?: boolean;
}

export async function fetchSessions(filters: SessionFilters): Promise<CowriterSession[]> {
  const params: Record<string, string | number | boolean> = { limit: 50 };
  if (filters.documentId) params.documentId = filters.documentId;
  if (filters.q) params.q = filters.q;
  if (filters.pinned) params.pinned = true;
  if (filters.includeArchived) params.includeArchived = true;
  const res = await apiClient.get(apiEndpoints.cowriter.sessions, { params });
  const list = unwrap<unknown>(res.data);
  return Array.isArray(list) ? list.filter((s) => s && typeof s === "object").map((s) => normalizeSession(s as Record<string, unknown>)) : [];
}

export async function fetchSessionDetail(id: string): Promise<CowriterSessionDetail> {
  const res = await apiClient.get(apiEndpoints.cowriter.session(id));
  const raw = unwrap<Record<string, unknown>>(res.data);
  const messages = Array.isArray(raw.messages) ? (raw.messages as CowriterMessage[]) : [];
  return { ...normalizeSession(raw), messages };
}

export function useSessionDetail(id: string | null) {
  const userId = authStore((s) => s.user?.id ?? null);
  return useQuery({
    queryKey: cowriterKeys.session(id ?? "", userId),
    queryFn: () => fetchSessionDetail(id!),
    enabled: id !== null && userId !== null,
    retry: false,
  });
}

/** Sessions that still wait for a server title: non-archived, with messages, blank title. */
export function untitledIds(sessions: readonly CowriterSession[]): string {
  return sessions
    .filter((s) => !s.archivedAt && s.messageCount > 0 && s.title.trim() === "")
    .map((s) => s.id)
    .sort()
    .join("|");
}

export function useSessionList(options: { documentId?: string | null } = {}) {
  const queryClient = useQueryClient();
  const userId = authStore((s) => s.user?.id ?? null);
  const [queryText, setQueryText] = useState("");
  const [appliedQuery, setAppliedQuery] = useState("");
  const [pinnedOnly, setPinnedOnly] = useState(false);
  const [showArchived, setShowArchived] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    const timer = setTimeout(() => setAppliedQuery(queryText.trim()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [queryText]);

  const filters: SessionFilters = {
    ...(options.documentId ? { documentId: options.documentId } : {}),
    ...(appliedQuery ? { q: appliedQuery } : {}),
    ...(pinnedOnly ? { pinned: true } : {}),
    ...(showArchived ? { includeArchived: true } : {}),
  };
  const list = useQuery({
    queryKey: cowriterKeys.sessions(userId, filters),
    queryFn: () => fetchSessions(filters),
    enabled: userId !== null,
    staleTime: SESSION_LIST_STALE_MS,
    retry: false,
  });
  const sessions = list.data ?? [];

  // Re-read while sessions wait for their titles, at most ten times for the same set.
  const untitled = untitledIds(sessions);
  const rereads = useRef({ set: "", count: 0 });
  useEffect(() => {
    if (untitled === "") return;
    if (rereads.current.set !== untitled) rereads.current = { set: untitled, count: 0 };
    if (rereads.current.count >= UNTITLED_REREADS) return;
    const timer = setTimeout(() => {
      rereads.current.count += 1;
      void list.refetch();
    }, UNTITLED_REREAD_MS);
    return () => clearTimeout(timer);
  }, [untitled, list.dataUpdatedAt]); // eslint-disable-line react-hooks/exhaustive-deps

  const refreshAll = useCallback(() => queryClient.invalidateQueries({ queryKey: cowriterKeys.all }), [queryClient]);

  const change = useCallback(
    async <T,>(work: () => Promise<T>, failure: string): Promise<T | null> => {
      setError(null);
      try {
        const out = await work();
        await refreshAll();
        return out;
      } catch (err) {
        setError(err instanceof Error && err.message ? err.message : failure);
        return null;
      }
    },
    [refreshAll],
  );

  return {
    sessions,
    isLoading: list.isLoading,
    error: error ?? (list.isError ? "failed to load sessions" : null),
    queryText,
    setQueryText,
    pinnedOnly,
    setPinnedOnly,
    showArchived,
    setShowArchived,
    refresh: refreshAll,
    create: (documentId?: string | null) =>
      change(async () => normalizeSession(unwrap<Record<string, unknown>>((await apiClient.post(apiEndpoints.cowriter.sessions, documentId ? { documentId } : {})).data)), "create failed"),
    duplicate: (id: string) =>
      change(async () => normalizeSession(unwrap<Record<string, unknown>>((await apiClient.post(apiEndpoints.cowriter.sessionDuplicate(id), {})).data)), "duplicate failed"),
    rename: (id: string, title: string) => (title.trim() === "" ? Promise.resolve(null) : change(() => apiClient.patch(apiEndpoints.cowriter.session(id), { title: title.trim() }), "rename failed")),
    togglePin: (session: CowriterSession) => change(() => apiClient.patch(apiEndpoints.cowriter.session(session.id), { pinned: !session.pinned }), "pin failed"),
    archive: (id: string, archived: boolean) => change(() => apiClient.patch(apiEndpoints.cowriter.session(id), { archived }), "archive failed"),
    remove: (id: string) => change(() => apiClient.delete(apiEndpoints.cowriter.session(id)), "delete failed"),
  };
}
