import { describe, expect, it } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { cachedDocumentTitle, relativeTime } from "./relativeTime.ts";

describe("relative time of a chat", () => {
  const now = Date.parse("2026-03-31T12:00:00Z");
  const ago = (s: number) => new Date(now - s * 1000).toISOString();
  it.each([
    [ago(5), { key: "seconds", n: 5 }],
    [ago(59), { key: "seconds", n: 59 }],
    [ago(60), { key: "minutes", n: 1 }],
    [ago(3 * 3600 + 5), { key: "hours", n: 3 }],
    [ago(29 * 86_400), { key: "days", n: 29 }],
    [ago(30 * 86_400), { key: null, n: 0 }],
    [new Date(now + 5000).toISOString(), { key: "seconds", n: 0 }],
    ["not a date", { key: null, n: 0 }],
  ])("%s", (iso, expected) => {
    expect(relativeTime(iso, now)).toEqual(expected);
  });

  it("names a chat's document from any cached document list, without fetching", () => {
    const client = new QueryClient();
    client.setQueryData(["documents", "list", {}], { data: [{ id: "d1", title: "Thesis" }] });
    client.setQueryData(["documents", "recent"], [{ id: "d2", title: "Letter" }]);
    expect(cachedDocumentTitle(client, "d1")).toBe("Thesis");
    expect(cachedDocumentTitle(client, "d2")).toBe("Letter");
    expect(cachedDocumentTitle(client, "d3")).toBeUndefined();
  });
});
