import { afterEach, describe, expect, it, vi } from "vitest";
import { freshCandidates, researchCandidatesStore, type ResearchCandidate } from "./candidatesStore.ts";

const paper: ResearchCandidate = {
  id: "10.1/x",
  title: "A paper",
  authors: ["Ada Lovelace"],
  year: 2020,
  container: null,
  doi: "10.1/x",
  url: null,
  score: 0.5,
  source: "unknown",
};

afterEach(() => {
  vi.useRealTimers();
  researchCandidatesStore.getState().clear();
});

describe("research candidates", () => {
  it("gives the last fill for ten minutes, then nothing", () => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
    researchCandidatesStore.getState().setCandidates("sleep and memory", [paper]);
    expect(freshCandidates(1_000_000 + 600_000)).toEqual({ query: "sleep and memory", candidates: [paper] });
    expect(freshCandidates(1_000_000 + 600_001)).toBeNull();
  });

  it.each([
    ["a blank query", "  ", [paper]],
    ["no candidates", "q", []],
  ])("gives nothing for %s", (_name, query, list) => {
    researchCandidatesStore.getState().setCandidates(query as string, list as ResearchCandidate[]);
    expect(freshCandidates()).toBeNull();
  });
});
