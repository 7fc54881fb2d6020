// How the writer likes the comments panel: its sort and its filters, remembered.
import { create } from "zustand";
import { persist } from "zustand/middleware";
import { localJsonStorage } from "../../core/ui/persistStorage.ts";
import { DEFAULT_FILTERS, type ThreadFilters, type ThreadSort } from "./threadList.ts";

const SORTS: readonly ThreadSort[] = ["document", "newest", "oldest", "active"];

interface CommentViewState {
  commentThreadSort: ThreadSort;
  commentThreadFilters: ThreadFilters;
  setCommentThreadSort: (sort: ThreadSort) => void;
  setCommentThreadFilter: (key: keyof ThreadFilters, on: boolean) => void;
  resetCommentThreadFilters: () => void;
}

export const commentViewStore = create<CommentViewState>()(
  persist(
    (set) => ({
      commentThreadSort: "document",
      commentThreadFilters: { ...DEFAULT_FILTERS },
      setCommentThreadSort: (commentThreadSort) => set({ commentThreadSort }),
      setCommentThreadFilter: (key, on) => set((s) => ({ commentThreadFilters: { ...s.commentThreadFilters, [key]: on } })),
      resetCommentThreadFilters: () => set({ commentThreadFilters: { ...DEFAULT_FILTERS } }),
    }),
    {
      name: "kestro-comment-view",
      storage: localJsonStorage(),
      partialize: (s) => ({ commentThreadSort: s.commentThreadSort, commentThreadFilters: s.commentThreadFilters }),
      merge: (stored, current) => {
        const s = (stored ?? {}) as Partial<CommentViewState>;
        const filters = (s.commentThreadFilters ?? {}) as Partial<ThreadFilters>;
        return {
          ...current,
          commentThreadSort: SORTS.includes(s.commentThreadSort as ThreadSort) ? (s.commentThreadSort as ThreadSort) : "document",
          commentThreadFilters: {
            open: filters.open !== false,
            resolved: filters.resolved !== false,
            orphaned: filters.orphaned !== false,
          },
        };
      },
    },
  ),
);
