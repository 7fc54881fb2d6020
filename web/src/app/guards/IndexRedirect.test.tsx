import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider, useLocation } from "react-router";
import { applyPendingHandoff, findLastOwnDocument } from "../deps.ts";
import { useModuleFlags } from "../../core/flags/hooks.ts";
import { PAGE_FLAG_DEFAULTS, type PageFlags } from "../../core/flags/moduleFlags.ts";
import { IndexRedirect, resetIndexRedirectForTests } from "./IndexRedirect.tsx";

vi.mock("../deps.ts", () => ({ findLastOwnDocument: vi.fn(), applyPendingHandoff: vi.fn() }));
vi.mock("../../core/flags/hooks.ts", () => ({ useModuleFlags: vi.fn() }));

function Where() {
  const location = useLocation();
  return <output>{location.pathname}</output>;
}

function renderIndex(flags: Partial<PageFlags> = {}) {
  vi.mocked(useModuleFlags).mockReturnValue({ ...PAGE_FLAG_DEFAULTS, ...flags });
  const router = createMemoryRouter(
    [
      { path: "/", element: <IndexRedirect /> },
      { path: "*", element: <Where /> },
    ],
    { initialEntries: ["/"] },
  );
  render(<RouterProvider router={router} />);
  return router;
}

beforeEach(() => {
  vi.useFakeTimers();
  resetIndexRedirectForTests();
  vi.mocked(findLastOwnDocument).mockReset();
  vi.mocked(applyPendingHandoff).mockReset().mockResolvedValue(null);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("landing on /", () => {
  it("opens the last own document when the lookup answers in time", async () => {
    vi.mocked(findLastOwnDocument).mockResolvedValue({ id: "doc-7" });
    const router = renderIndex();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(router.state.location.pathname).toBe("/documents/doc-7");
  });

  it("stops waiting after 2.5 s and lands on the first page that is on", async () => {
    vi.mocked(findLastOwnDocument).mockImplementation(
      () => new Promise((resolve) => setTimeout(() => resolve({ id: "late" }), 5_000)),
    );
    const router = renderIndex({ cowriter: "off" });
    await act(() => vi.advanceTimersByTimeAsync(2_400));
    expect(router.state.location.pathname).toBe("/");
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(router.state.location.pathname).toBe("/documents");
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(router.state.location.pathname).toBe("/documents");
  });

  it("skips the lookup when documents are off and shows the placeholder when every landing page is off", async () => {
    renderIndex({ cowriter: "off", documents: "off", knowledge_base: "off", notes: "off" });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(findLastOwnDocument).not.toHaveBeenCalled();
    expect(screen.getByText("Under construction")).toBeTruthy();
  });

  it("looks up the last document only on the first showing since the page loaded", async () => {
    vi.mocked(findLastOwnDocument).mockResolvedValue(null);
    renderIndex();
    await act(() => vi.advanceTimersByTimeAsync(0));
    cleanup();
    vi.mocked(findLastOwnDocument).mockClear();
    const router = renderIndex({ cowriter: "off" });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(findLastOwnDocument).not.toHaveBeenCalled();
    expect(router.state.location.pathname).toBe("/documents");
  });

  it("lands on the assistant's page, the first built page that is on, when there is no last document", async () => {
    vi.mocked(findLastOwnDocument).mockResolvedValue(null);
    const router = renderIndex({ cowriter: "on" });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(router.state.location.pathname).toBe("/cowriter");
  });

  it("opens the document a pending marketing hand-off became, before any lookup", async () => {
    vi.mocked(applyPendingHandoff).mockResolvedValue("/documents/from-handoff");
    const router = renderIndex();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(router.state.location.pathname).toBe("/documents/from-handoff");
    expect(findLastOwnDocument).not.toHaveBeenCalled();
  });
});
