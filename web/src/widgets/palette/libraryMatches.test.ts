import { describe, expect, it } from "vitest";
import type { ResearchSource } from "../../research/index.ts";
import { libraryMatches, libraryTarget } from "./libraryMatches.ts";

const source = (id: string, title: string, more: Partial<ResearchSource> = {}): ResearchSource => ({
  id,
  title,
  authors: [],
  year: null,
  container: null,
  doi: null,
  kind: "pdf",
  status: "ready",
  failureReason: null,
  byteSize: 1000,
  pageCount: null,
  chunkCount: null,
  createdAt: "",
  updatedAt: "",
  isOpenAccess: null,
  indexingRequiredPages: null,
  ...more,
});

describe("the palette's library matches", () => {
  it("keeps titles holding the query, any case, in library order, at most eight", () => {
    const sources = [
      source("a", "Peer FEEDBACK in classrooms"),
      source("b", "Corpus approaches"),
      source("c", "Обратная связь: feedback"),
      ...Array.from({ length: 10 }, (_, i) => source(`f${i}`, `Feedback study ${i}`)),
    ];
    expect(libraryMatches(sources, "  feedback ").map((s) => s.id)).toEqual(["a", "c", "f0", "f1", "f2", "f3", "f4", "f5"]);
    expect(libraryMatches(sources, "СВЯЗЬ").map((s) => s.id)).toEqual(["c"]);
    expect(libraryMatches(sources, "   ")).toEqual([]);
    // Authors are the server's search; the palette's group is about titles.
    expect(libraryMatches([source("x", "Title", { authors: ["Hyland"] })], "hyland")).toEqual([]);
  });

  it.each([
    ["a read PDF opens in its reader", source("src/1", "t"), "/library/source/src%2F1"],
    ["a PDF still being read opens the library", source("p", "t", { status: "processing" }), "/library"],
    ["a failed PDF opens the library", source("p", "t", { status: "failed" }), "/library"],
    ["a saved reference without a file opens the library", source("r", "t", { kind: "reference", status: "unindexed", byteSize: null }), "/library"],
  ])("%s", (_, s, target) => {
    expect(libraryTarget(s)).toBe(target);
  });
});
