import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentListItem } from "../../core/documents/documentTypes.ts";
import { testListItem } from "../../core/documents/testDocuments.ts";

const api = vi.hoisted(() => ({
  listDocuments: vi.fn(),
  patchDocument: vi.fn(),
}));
vi.mock("../../core/documents/documentsApi.ts", () => api);
const folderCalls = vi.hoisted(() => ({ fetchFolderTree: vi.fn(async () => [] as unknown[]) }));
vi.mock("../../core/documents/folders.ts", async (original) => ({ ...(await original<object>()), fetchFolderTree: folderCalls.fetchFolderTree }));
const { organizeApi } = await import("../organize/organizeApi.ts");

const { DashboardPage } = await import("./DashboardPage.tsx");
const { TooltipProvider } = await import("../../ui/overlays.tsx");

const item = testListItem;

let location = "";
function Where() {
  const l = useLocation();
  location = l.pathname + l.search;
  return null;
}
let navigate: (to: string) => void = () => {};
function Navigator() {
  navigate = useNavigate();
  return null;
}

function renderPage(path = "/documents", prepare: (queryClient: QueryClient) => void = () => {}) {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  prepare(queryClient);
  return render(
    <QueryClientProvider client={queryClient}>
      <TooltipProvider>
      <MemoryRouter initialEntries={[path]}>
        <Where />
        <Navigator />
        <Routes>
          <Route path="/documents" element={<DashboardPage />} />
        </Routes>
      </MemoryRouter>
      </TooltipProvider>
    </QueryClientProvider>,
  );
}

const searchBox = () => screen.getByRole("searchbox");

beforeEach(() => {
  api.listDocuments.mockReset();
  api.patchDocument.mockReset();
  api.listDocuments.mockImplementation(async (params: { search?: string }) => {
    const all = [item("d1", "Thesis draft", { wordCount: 1200 }), item("d2", "Cover letter")];
    const items = params.search ? all.filter((d) => d.title.toLowerCase().includes(params.search!.toLowerCase())) : all;
    return { items, cursor: null, hasMore: false, total: items.length };
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the documents home", () => {
  it("writes the search to the URL 250 ms after typing stops, and follows the URL when it changes elsewhere", async () => {
    renderPage();
    await screen.findByText("Thesis draft");
    vi.useFakeTimers();
    fireEvent.change(searchBox(), { target: { value: "the" } });
    act(() => vi.advanceTimersByTime(200));
    fireEvent.change(searchBox(), { target: { value: "thes" } });
    act(() => vi.advanceTimersByTime(249));
    expect(location).toBe("/documents");
    act(() => vi.advanceTimersByTime(1));
    expect(location).toBe("/documents?search=thes");
    vi.useRealTimers();
    await waitFor(() => expect(screen.queryByText("Cover letter")).toBeNull());
    expect(api.listDocuments).toHaveBeenCalledWith(expect.objectContaining({ search: "thes", limit: 50 }), expect.anything());

    act(() => navigate("/documents?search=cover"));
    expect(searchBox()).toHaveProperty("value", "cover");
    await screen.findByText("Cover letter");

    fireEvent.change(searchBox(), { target: { value: "zzz" } });
    expect(await screen.findByText("No documents match your search")).toBeTruthy();
  });

  it("shows the meta line and the empty state of a writer without documents", async () => {
    renderPage();
    const row = (await screen.findByText("Thesis draft")).closest("li")!;
    expect(row.textContent).toContain("1,200 words");
    expect((await screen.findByText("Cover letter")).closest("li")!.textContent).toContain("Empty");
    cleanup();

    api.listDocuments.mockResolvedValue({ items: [], cursor: null, hasMore: false, total: 0 });
    renderPage();
    expect(await screen.findByText("No documents yet")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Create one" }).getAttribute("href")).toBe("/documents/new");
  });

  it("offers a retry when the list cannot be loaded", async () => {
    api.listDocuments.mockRejectedValueOnce(new Error("Server unavailable"));
    renderPage();
    expect(await screen.findByText("Could not load your documents")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(await screen.findByText("Thesis draft")).toBeTruthy();
  });

  it("lists only root documents at the root, and every folder's when searching or with folders hidden", async () => {
    const listed = () => api.listDocuments.mock.calls.map(([p]) => p).filter((p: { deletedOnly?: boolean }) => !p.deletedOnly);
    renderPage();
    await screen.findByText("Thesis draft");
    expect(listed().at(-1)).toMatchObject({ folderId: null });
    act(() => navigate("/documents?folderId=f1"));
    await waitFor(() => expect(listed().at(-1)).toMatchObject({ folderId: "f1" }));
    for (const path of ["/documents?folderId=f1&search=thesis", "/documents?showFolders=false", "/documents?filter=favorites"]) {
      act(() => navigate(path));
      await waitFor(() => expect(listed().at(-1)).not.toHaveProperty("folderId"));
    }
  });

  it("clears the selection when the sort changes, and selects every visible document with the header box", async () => {
    renderPage();
    await screen.findByText("Thesis draft");
    fireEvent.click(screen.getByRole("checkbox", { name: "Select Thesis draft" }));
    expect(screen.getByText("1 selected")).toBeTruthy();
    fireEvent.click(screen.getByRole("checkbox", { name: "Select all documents" }));
    expect(screen.getByText("2 selected")).toBeTruthy();
    act(() => navigate("/documents?sort=title&order=asc"));
    await waitFor(() => expect(screen.queryByText("2 selected")).toBeNull());
  });

  it("mounts only the rows near the viewport for 121 documents with folders hidden, and every row with folders shown", async () => {
    const many = Array.from({ length: 121 }, (_, i) => item(`m${i}`, `Essay ${i}`));
    api.listDocuments.mockImplementation(async (params: { deletedOnly?: boolean }) =>
      params.deletedOnly ? { items: [], cursor: null, hasMore: false, total: 0 } : { items: many, cursor: null, hasMore: false, total: 121 },
    );
    // jsdom lays nothing out: give the scroll area a window's height.
    const height = vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(700);
    renderPage("/documents?showFolders=false");
    await screen.findByText("Essay 0", undefined, { timeout: 20_000 });
    expect(document.querySelectorAll("li[data-document-id]").length).toBeLessThan(60);
    height.mockRestore();
    cleanup();
    renderPage("/documents");
    await screen.findByText("Essay 0", undefined, { timeout: 20_000 });
    expect(document.querySelectorAll("li[data-document-id]").length).toBe(121);
    // 121 full rows take jsdom a while on a busy machine.
  }, 60_000);

  it("asks for no project or tag chips while their flags are off, and shows them when on", async () => {
    const projectsFor = vi.spyOn(organizeApi, "projectsFor").mockResolvedValue([
      { artifactId: "d1", projects: [{ projectId: "p1", projectName: "Dissertation", membershipId: "m1" }] },
    ]);
    const tagsFor = vi.spyOn(organizeApi, "tagsForMany").mockResolvedValue([]);
    renderPage("/documents", (qc) => qc.setQueryData(["config", "modules", "free"], { projects: "off", tags: "off" }));
    await screen.findByText("Thesis draft");
    await new Promise((r) => setTimeout(r, 20));
    expect(projectsFor).not.toHaveBeenCalled();
    expect(tagsFor).not.toHaveBeenCalled();
    cleanup();
    renderPage("/documents", (qc) => qc.setQueryData(["config", "modules", "free"], { projects: "on", tags: "on" }));
    expect(await screen.findByText("Dissertation")).toBeTruthy();
    expect(projectsFor).toHaveBeenCalledWith([
      { artifactType: "document", artifactId: "d1" },
      { artifactType: "document", artifactId: "d2" },
    ]);
  });

  it("tells a free writer at the document limit", async () => {
    const { authStore } = await import("../../core/session/authStore.ts");
    authStore.setState({ isAuthenticated: true });
    renderPage("/documents", (qc) =>
      qc.setQueryData(["user", "quota"], { resetAt: null, meteringSuspended: false, wordCreditBalance: 0, wordCreditLots: [], features: { documents: { used: 10, limit: 10, unit: "documents", period: "month", resetAt: null, allowance: null, creditWords: null } } }),
    );
    // The quota is read once the page has first been idle.
    expect(await screen.findByText(/You've used 10\/10 documents on Free plan/, undefined, { timeout: 3000 })).toBeTruthy();
    authStore.setState({ isAuthenticated: false });
  });
});
