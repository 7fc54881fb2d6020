// `useVocabulary`: whether the trainer is available, the deck's queries and the
// mutations. A mutation's answer only refreshes the lists when the writer who started
// it is still the one signed in; none raises the app's global error toast (each caller
// reports its own failure).
import { useInfiniteQuery, useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { useModuleFlags, useModuleFlagsLoaded, useRuntimeConfig } from "../../core/flags/hooks.ts";
import { authStore, useAuthStore } from "../../core/session/authStore.ts";
import {
  deleteVocabulary,
  fetchDueCards,
  fetchVocabularyPage,
  postRecall,
  postReview,
  saveVocabulary,
  TYPED_DUE_QUERY,
  type DueQuery,
  type Rating,
  type SrsState,
  type VocabSaveRequest,
} from "./vocabularyClient.ts";

const currentUserId = () => authStore.getState().user?.id ?? null;

export interface VocabularyAvailability {
  available: boolean;
  typedRecall: boolean;
}

export function useVocabularyAvailability(): VocabularyAvailability {
  const loaded = useModuleFlagsLoaded();
  const pages = useModuleFlags();
  const runtime = useRuntimeConfig();
  const available = loaded && pages.vocabulary === "on";
  return { available, typedRecall: available && runtime.typedRecallEnabled === true };
}

/** Reads for one user: an answer that arrives after the user changed is refused. */
async function forUser<T>(userId: string | null, read: () => Promise<T>): Promise<T> {
  const result = await read();
  if (currentUserId() !== userId) throw new Error("Account context changed");
  return result;
}

export function useVocabularyPage(state: SrsState | null, page = 1, pageSize?: number, enabled = true) {
  const userId = useAuthStore((s) => s.user?.id ?? null);
  return useQuery({
    queryKey: [...queryKeys.vocabulary.list(state, page, userId), pageSize ?? "default"],
    queryFn: ({ signal }) => forUser(userId, () => fetchVocabularyPage({ srsState: state, page, pageSize: pageSize ?? null }, signal)),
    enabled: enabled && userId !== null,
  });
}

export const VOCAB_PAGE_SIZE = 50;

export function useVocabularyPages(state: SrsState | null, enabled = true) {
  const userId = useAuthStore((s) => s.user?.id ?? null);
  return useInfiniteQuery({
    queryKey: queryKeys.vocabulary.pages(state, userId),
    queryFn: ({ pageParam, signal }) =>
      forUser(userId, () => fetchVocabularyPage({ srsState: state, page: pageParam, pageSize: VOCAB_PAGE_SIZE }, signal)),
    initialPageParam: 1,
    getNextPageParam: (last) => (last.items.length > 0 && last.page * last.pageSize < last.total ? last.page + 1 : undefined),
    refetchOnWindowFocus: false,
    enabled: enabled && userId !== null,
  });
}

export function useDueCards(query: DueQuery, enabled = true) {
  const userId = useAuthStore((s) => s.user?.id ?? null);
  return useQuery({
    queryKey: [...queryKeys.vocabulary.due(query), userId],
    queryFn: ({ signal }) => forUser(userId, () => fetchDueCards(query, signal)),
    refetchOnWindowFocus: false,
    enabled: enabled && userId !== null,
  });
}

/** The typed-recall due count the rail shows (only while typed recall is available). */
export function useTypedDueTotal(): number {
  const { typedRecall } = useVocabularyAvailability();
  const due = useDueCards(TYPED_DUE_QUERY, typedRecall);
  return typedRecall ? (due.data?.total ?? 0) : 0;
}

type Scope = "lists" | "all";

function refresh(queryClient: QueryClient, startedBy: string | null, scope: Scope): void {
  if (currentUserId() !== startedBy) return;
  void queryClient.invalidateQueries({ queryKey: scope === "all" ? queryKeys.vocabulary.all : queryKeys.vocabulary.lists });
}

/** A mutation that refreshes `scope` on success, only for the writer who started it. */
function useVocabMutation<V, R>(run: (vars: V) => Promise<R>, scope: Scope) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: async (vars: V) => {
      const startedBy = currentUserId();
      return { result: await run(vars), startedBy };
    },
    onSuccess: ({ startedBy }) => refresh(queryClient, startedBy, scope),
    meta: { skipGlobalErrorToast: true },
  });
}

export function useVocabulary() {
  return {
    save: useVocabMutation((req: VocabSaveRequest) => saveVocabulary(req), "all"),
    review: useVocabMutation((v: { id: string; rating: Rating; durationMs: number }) => postReview(v.id, v.rating, v.durationMs), "lists"),
    recall: useVocabMutation((v: { id: string; answer: string; durationMs: number }) => postRecall(v.id, v.answer, v.durationMs), "lists"),
    remove: useVocabMutation((id: string) => deleteVocabulary(id), "all"),
  };
}

/** The same refresh for callers outside React (Learn's Undo, a session's end). */
export function refreshVocabulary(queryClient: QueryClient, startedBy: string | null, scope: Scope = "all"): void {
  refresh(queryClient, startedBy, scope);
}
