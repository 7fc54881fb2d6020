// The assistant's memory of the writer, as settings shows it. Every change re-reads
// both the list and the status (the count and mode shown beside the switch).
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { apiClient } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { authStore } from "../../core/session/authStore.ts";

export const MEMORY_KINDS = ["style", "language", "topic", "preference", "fact"] as const;
export type MemoryKind = (typeof MEMORY_KINDS)[number];
export const MEMORY_MAX_CHARS = 500;
export const MEMORY_MIN_CHARS = 2;

export interface MemoryItem {
  id: string;
  kind: MemoryKind;
  content: string;
  pinned: boolean;
  updatedAt: string;
}

export interface MemoryStatus {
  enabled: boolean;
  optedOut: boolean;
  mode: string;
  count: number;
}

export const memoryKeys = { list: ["cowriter", "memory"] as const, status: ["cowriter", "memory", "status"] as const };

/** The trimmed text when it may be stored (2 to 500 characters), else null. */
export function acceptableMemory(text: string): string | null {
  const trimmed = text.trim();
  return trimmed.length >= MEMORY_MIN_CHARS && trimmed.length <= MEMORY_MAX_CHARS ? trimmed : null;
}

const unwrap = <T,>(body: unknown): T => ((body as { data?: T } | null)?.data ?? body) as T;

export function useMemory() {
  const queryClient = useQueryClient();
  const signedIn = authStore((s) => s.isAuthenticated);
  const status = useQuery({
    queryKey: memoryKeys.status,
    queryFn: async () => unwrap<MemoryStatus>((await apiClient.get(apiEndpoints.cowriter.memoryStatus)).data),
    enabled: signedIn,
    retry: false,
  });
  const list = useQuery({
    queryKey: memoryKeys.list,
    queryFn: async () => {
      const items = unwrap<unknown>((await apiClient.get(apiEndpoints.cowriter.memory)).data);
      return Array.isArray(items) ? (items as MemoryItem[]) : [];
    },
    enabled: signedIn && status.data?.enabled === true && !status.data.optedOut,
    retry: false,
  });
  const refresh = () => Promise.all([queryClient.invalidateQueries({ queryKey: memoryKeys.list, exact: true }), queryClient.invalidateQueries({ queryKey: memoryKeys.status })]);
  const useChange = <A,>(fn: (a: A) => Promise<unknown>) => useMutation({ mutationFn: fn, onSettled: refresh });
  return {
    status,
    list,
    add: useChange((content: string) => apiClient.post(apiEndpoints.cowriter.memory, { kind: "fact", content })),
    update: useChange(({ id, patch }: { id: string; patch: { content: string } | { kind: MemoryKind } | { pinned: boolean } }) => apiClient.patch(apiEndpoints.cowriter.memoryItem(id), patch)),
    remove: useChange((id: string) => apiClient.delete(apiEndpoints.cowriter.memoryItem(id))),
    clear: useChange((_: void) => apiClient.delete(apiEndpoints.cowriter.memoryAll)),
    optOut: useChange((optedOut: boolean) => apiClient.patch(apiEndpoints.cowriter.memoryOptOut, { optedOut })),
  };
}
