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

const { DashboardPage } = await import("./DashboardPage.tsx");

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

function renderPage(path = "/documents") {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={[path]}>
        <Where />
        <Navigator />
        <Routes>
          <Route path="/documents" element={<DashboardPage />} />
        </Routes>
      </MemoryRouter>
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
    expect(api.listDocuments).toHaveBeenLastCalledWith(expect.objectContaining({ search: "thes", limit: 50 }));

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
});
