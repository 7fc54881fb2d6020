import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { toastStore } from "../ui/toastStore.ts";
import { testListItem } from "./testDocuments.ts";

const api = vi.hoisted(() => ({ moveDocument: vi.fn(), bulkMoveDocuments: vi.fn() }));
vi.mock("./documentsApi.ts", () => api);

const { moveDocuments } = await import("./listCache.ts");

const doc = (id: string, folderId: string | null) => testListItem(id, id, { folderId });
const lists = () => {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const root = ["documents", "list", { folderId: null, sort: "updatedAt" }];
  const inF = ["documents", "list", { folderId: "f", sort: "updatedAt" }];
  const search = ["documents", "list", { search: "d", sort: "updatedAt" }];
  const pages = (...pageItems: ReturnType<typeof doc>[][]) => ({
    pages: pageItems.map((items, i) => ({ items, cursor: i < pageItems.length - 1 ? String(i) : null, hasMore: i < pageItems.length - 1, total: 9 })),
    pageParams: pageItems.map((_, i) => (i === 0 ? undefined : String(i - 1))),
  });
  queryClient.setQueryData(root, pages([doc("d1", null), doc("d2", null)], [doc("d3", null)]));
  queryClient.setQueryData(inF, pages([doc("d4", "f")]));
  queryClient.setQueryData(search, pages([doc("d1", null)], [doc("d4", "f")]));
  const ids = (key: unknown[]) =>
    (queryClient.getQueryData(key) as ReturnType<typeof pages>).pages.map((p) => p.items.map((i) => `${i.id}@${i.folderId ?? "root"}`));
  return { queryClient, ids, root, inF, search };
};

beforeEach(() => {
  api.moveDocument.mockReset();
  api.bulkMoveDocuments.mockReset();
  toastStore.getState().clearNotifications();
});

describe("moving documents in the cached lists", () => {
  it("drops moved documents from the folder they leave and marks them everywhere else", async () => {
    let during: string[][][] = [];
    const { queryClient, ids, root, inF, search } = lists();
    api.bulkMoveDocuments.mockImplementation(async () => {
      during = [ids(root), ids(inF), ids(search)];
      return 2;
    });
    expect(await moveDocuments(queryClient, ["d3", "d4"], "g")).toBe(true);
    expect(api.bulkMoveDocuments).toHaveBeenCalledWith(["d3", "d4"], "g");
    expect(during).toEqual([[["d1@root", "d2@root"], []], [[]], [["d1@root"], ["d4@g"]]]);
    expect(toastStore.getState().notifications.map((n) => n.title)).toEqual(["Moved 2 documents."]);
  });

  it("puts every page of every cached list back when a bulk move fails", async () => {
    const { queryClient, ids, root, inF, search } = lists();
    const before = [ids(root), ids(inF), ids(search)];
    api.bulkMoveDocuments.mockRejectedValue(new Error("Folder not found"));
    expect(await moveDocuments(queryClient, ["d1", "d3", "d4"], null)).toBe(false);
    expect([ids(root), ids(inF), ids(search)]).toEqual(before);
    expect(toastStore.getState().notifications.map((n) => [n.type, n.title, n.message])).toEqual([
      ["error", "Move to folder", "Folder not found"],
    ]);
  });

  it("moves one document with its own call", async () => {
    const { queryClient, ids, inF } = lists();
    api.moveDocument.mockResolvedValue({});
    await moveDocuments(queryClient, ["d1"], "f");
    expect(api.moveDocument).toHaveBeenCalledWith("d1", "f");
    expect(api.bulkMoveDocuments).not.toHaveBeenCalled();
    expect(ids(inF)).toEqual([["d4@f"]]);
  });
});
