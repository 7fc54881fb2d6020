// Sources the assistant found in its last paper search, kept for ten minutes so the
// citation picker can offer them next to its own results. Read through
// `freshCandidates`: an empty query, an empty list or an old fill counts as nothing.
import { create } from "zustand";

export interface ResearchCandidate {
  /** The paper id, else its DOI, else its title. */
  id: string;
  title: string;
  authors: string[];
  year: number | null;
  container: string | null;
  doi: string | null;
  url: string | null;
  score: number;
  source: string;
  citationCount?: number;
  isOpenAccess?: boolean;
}

export const CANDIDATES_FRESH_MS = 600_000;

interface ResearchCandidatesState {
  query: string;
  candidates: ResearchCandidate[];
  /** When the list was last filled (ms); 0 when empty. */
  at: number;
  setCandidates(query: string, candidates: ResearchCandidate[]): void;
  clear(): void;
}

export const researchCandidatesStore = create<ResearchCandidatesState>()((set) => ({
  query: "",
  candidates: [],
  at: 0,
  setCandidates: (query, candidates) => set({ query, candidates, at: Date.now() }),
  clear: () => set({ query: "", candidates: [], at: 0 }),
}));

/** The last search's query and candidates while they are fresh, else null. */
export function freshCandidates(now: number = Date.now()): { query: string; candidates: ResearchCandidate[] } | null {
  const { query, candidates, at } = researchCandidatesStore.getState();
  if (query.trim() === "" || candidates.length === 0 || now - at > CANDIDATES_FRESH_MS) return null;
  return { query, candidates };
}
