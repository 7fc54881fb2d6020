import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { toastStore } from "../../core/ui/toastStore.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { workspaceTabsStore } from "../../editor/workspace/workspaceTabsStore.ts";
import type { DocumentListItem } from "../../core/documents/documentTypes.ts";
import { testListItem } from "../../core/documents/testDocuments.ts";

const api = vi.hoisted(() => ({ patchDocument: vi.fn(), bulkDeleteDocuments: vi.fn() }));
vi.mock("../../core/documents/documentsApi.ts", () => ({ patchDocument: api.patchDocument, bulkDeleteDocuments: api.bulkDeleteDocuments }));

let pathname = "";
function Where() {
  pathname = useLocation().pathname;
  return null;
}

const { useDocumentActions } = await import("./useDocumentActions.ts");

const doc = testListItem("d1", "Thesis", { revision: 3, wordCount: 10 });
const other: DocumentListItem = { ...doc, id: "d2", title: "Other" };
const listKey = ["documents", "list", { sort: "updatedAt" }];
const pages = () => ({ pages: [{ items: [doc, other], cursor: null, hasMore: false, total: 2 }], pageParams: [undefined] });

function setup() {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  queryClient.setQueryData(listKey, pages());
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={["/documents/d1"]}>
        <Where />
        {children}
      </MemoryRouter>
    </QueryClientProvider>
  );
  const { result } = renderHook(() => useDocumentActions(), { wrapper });
  const titles = () =>
    (queryClient.getQueryData(listKey) as ReturnType<typeof pages>).pages[0]!.items.map((i) => [i.title, i.isFavorite]);
  return { actions: result.current, titles };
}

beforeEach(() => {
  api.patchDocument.mockReset();
  api.bulkDeleteDocuments.mockReset();
  toastStore.getState().clearNotifications();
  editorStore.getState().setDocumentContext(null);
});

describe("rename from the home", () => {
  it.each(["Thesis", "   ", "", "  Thesis  "])("sends nothing for %j", async (draft) => {
    const { actions } = setup();
    expect(await actions.rename(doc, draft)).toBe(false);
    expect(api.patchDocument).not.toHaveBeenCalled();
  });

  it("sends the trimmed title and updates the list and the open editor's header", async () => {
    api.patchDocument.mockResolvedValue({ ...doc, title: "Final thesis", revision: 4 });
    editorStore.getState().setDocumentContext("d1");
    const { actions, titles } = setup();
    await actions.rename(doc, "  Final thesis ");
    expect(api.patchDocument).toHaveBeenCalledWith("d1", { title: "Final thesis", source: "rename" });
    expect(titles()).toEqual([["Final thesis", false], ["Other", false]]);
    expect(editorStore.getState().documentTitle).toBe("Final thesis");
  });

  it("puts every cached page back and says so when the server refuses", async () => {
    api.patchDocument.mockRejectedValue(new Error("Title too long"));
    const { actions, titles } = setup();
    await actions.rename(doc, "New");
    expect(titles()).toEqual([["Thesis", false], ["Other", false]]);
    expect(toastStore.getState().notifications.map((n) => [n.type, n.title, n.message])).toEqual([
      ["error", "Could not rename the document", "Title too long"],
    ]);
  });
});

describe("favourites from the home", () => {
  it("marks the document and confirms with a toast; a failure restores it", async () => {
    api.patchDocument.mockResolvedValueOnce({ ...doc, isFavorite: true, revision: 4 });
    const first = setup();
    await first.actions.toggleFavorite(doc);
    expect(api.patchDocument).toHaveBeenCalledWith("d1", { isFavorite: true });
    expect(first.titles()).toEqual([["Thesis", true], ["Other", false]]);
    expect(toastStore.getState().notifications.map((n) => n.title)).toEqual(["Added to favorites"]);

    api.patchDocument.mockRejectedValueOnce(new Error("offline"));
    const second = setup();
    await second.actions.toggleFavorite(doc);
    expect(second.titles()).toEqual([["Thesis", false], ["Other", false]]);
  });
});

describe("delete from the home", () => {
  it("drops the row at once, and leaves the open document for the home when it was that one", async () => {
    api.bulkDeleteDocuments.mockResolvedValue(1);
    editorStore.getState().setDocumentContext("d1");
    workspaceTabsStore.getState().openTab({ kind: "document", artifactId: "d2", title: "Other" });
    workspaceTabsStore.getState().openTab({ kind: "document", artifactId: "d1", title: "Thesis" });
    const { actions, titles } = setup();
    await actions.remove([doc]);
    expect(api.bulkDeleteDocuments).toHaveBeenCalledWith(["d1"]);
    expect(titles()).toEqual([["Other", false]]);
    // Its tab is closed; the other document's stays.
    expect(workspaceTabsStore.getState().tabs.map((tab) => tab.artifactId)).toEqual(["d2"]);
    expect(editorStore.getState().documentId).toBeNull();
    await waitFor(() => expect(pathname).toBe("/documents"));
    expect(toastStore.getState().notifications.map((n) => n.title)).toEqual(["Document deleted"]);
  });

  it("puts the row back and names the failure when the server refuses", async () => {
    api.bulkDeleteDocuments.mockRejectedValue(new Error("Server unavailable"));
    editorStore.getState().setDocumentContext("d1");
    const { actions, titles } = setup();
    await actions.remove([doc]);
    expect(titles()).toEqual([["Thesis", false], ["Other", false]]);
    expect(editorStore.getState().documentId).toBe("d1");
    expect(pathname).toBe("/documents/d1");
    expect(toastStore.getState().notifications.map((n) => [n.title, n.message])).toEqual([
      ["Failed to delete document", "Server unavailable"],
    ]);
  });
});
