import { describe, expect, it, vi } from "vitest";
import { listParamsOf, readHomeState, rowMeta } from "./homeState.ts";

const now = new Date("2026-03-10T12:00:00Z");

describe("the meta line of a row", () => {
  it.each([
    {
      name: "edited on the day it was created: no edited part",
      doc: { createdAt: "2026-03-10T08:00:00Z", updatedAt: "2026-03-10T11:00:00Z", wordCount: 120 },
      language: "en",
      expected: { created: "Mar 10, 2026", edited: null, words: 120 },
    },
    {
      name: "edited three days after creation",
      doc: { createdAt: "2026-03-01T09:00:00Z", updatedAt: "2026-03-07T12:00:00Z", wordCount: 5 },
      language: "en",
      expected: { created: "Mar 1, 2026", edited: "3 days ago", words: 5 },
    },
    {
      name: "edited minutes ago, in Spanish",
      doc: { createdAt: "2026-02-01T09:00:00Z", updatedAt: "2026-03-10T11:55:00Z", wordCount: 0 },
      language: "es",
      expected: { created: "1 feb 2026", edited: "hace 5 minutos", words: null },
    },
    {
      name: "edited yesterday",
      doc: { createdAt: "2025-12-24T09:00:00Z", updatedAt: "2026-03-09T12:00:00Z", wordCount: 1 },
      language: "en",
      expected: { created: "Dec 24, 2025", edited: "yesterday", words: 1 },
    },
    {
      name: "edited a year ago",
      doc: { createdAt: "2024-01-01T09:00:00Z", updatedAt: "2025-03-01T12:00:00Z", wordCount: 2 },
      language: "en",
      expected: { created: "Jan 1, 2024", edited: "last year", words: 2 },
    },
  ])("$name", ({ doc, language, expected }) => {
    expect(rowMeta(doc, now, language)).toEqual(expected);
  });
});

describe("the page state in the URL", () => {
  it("falls back to newest first for unknown sort values and keys the list by every parameter", () => {
    const state = readHomeState(new URLSearchParams("sort=drop+table&order=sideways&search=%20essay%20"));
    expect(state).toMatchObject({ search: " essay ", sort: "updatedAt", order: "desc", scope: "all", dateRange: "any", folderId: null });
    expect(listParamsOf(state)).toEqual({ sort: "updatedAt", order: "desc", limit: 50, search: "essay" });
    expect(listParamsOf(readHomeState(new URLSearchParams("sort=title&order=asc&search=%20%20")))).toEqual({
      sort: "title",
      order: "asc",
      limit: 50,
      folderId: null,
    });
  });

  it.each([
    ["", { folderId: null }],
    ["folderId=f1", { folderId: "f1" }],
    ["folderId=f1&search=a", { search: "a" }],
    ["folderId=f1&showFolders=false", {}],
    ["filter=trash", { deletedOnly: true }],
    ["filter=favorites&sharedOnly=true", { isFavorite: true, sharedOnly: true }],
    ["filter=bogus&dateRange=decade", { folderId: null }],
  ])("turns %j into the list query", (search, expected) => {
    expect(listParamsOf(readHomeState(new URLSearchParams(search)))).toEqual({ sort: "updatedAt", order: "desc", limit: 50, ...expected });
  });
});

describe("date ranges", () => {
  // Berlin moves its clocks forward on 29 March 2026 at 02:00.
  it.each([
    ["today", "2026-03-30T10:00:00+02:00", "2026-03-29T22:00:00.000Z"],
    ["week", "2026-03-31T10:00:00+02:00", "2026-03-24T23:00:00.000Z"],
    ["month", "2026-04-02T09:00:00+02:00", "2026-03-03T23:00:00.000Z"],
  ])("%s starts at local midnight across a DST change", (range, now, from) => {
    const zone = process.env.TZ;
    process.env.TZ = "Europe/Berlin";
    vi.useFakeTimers();
    vi.setSystemTime(new Date(now));
    try {
      expect(listParamsOf(readHomeState(new URLSearchParams(`dateRange=${range}`))).dateFrom).toBe(from);
    } finally {
      vi.useRealTimers();
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    }
  });
});
