import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider, notifyManager } from "@tanstack/react-query";
import { createMemoryRouter, RouterProvider, useLocation } from "react-router";
import { fetchModuleFlags } from "../../core/flags/flagsApi.ts";
import { AliasRedirect, ModuleGate } from "./Guards.tsx";
import { aliasTarget } from "./aliasRedirect.ts";

vi.mock("../../core/flags/flagsApi.ts", () => ({ fetchModuleFlags: vi.fn(), fetchRuntimeConfig: vi.fn() }));
notifyManager.setScheduler((callback) => callback());

function Where() {
  const location = useLocation();
  return <output>{location.pathname + location.search + location.hash}</output>;
}

function renderAt(url: string, routes: Parameters<typeof createMemoryRouter>[0]) {
  const router = createMemoryRouter([...routes, { path: "*", element: <Where /> }], { initialEntries: [url] });
  const client = new QueryClient();
  render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

afterEach(cleanup);

describe("module gate", () => {
  it("renders nothing until the flags load, then sends an off page home", async () => {
    let answer: (flags: Record<string, unknown>) => void = () => {};
    vi.mocked(fetchModuleFlags).mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    const router = renderAt("/vocabulary", [
      { path: "/vocabulary", element: <ModuleGate feature="vocabulary"><p>vocabulary page</p></ModuleGate> },
    ]);
    expect(router.state.location.pathname).toBe("/vocabulary");
    expect(screen.queryByText("vocabulary page")).toBeNull();
    await act(async () => answer({ vocabulary: "off" }));
    expect(router.state.location.pathname).toBe("/");
  });

  it.each([
    ["under_construction", "Under construction"],
    ["on", "vocabulary page"],
  ])("with the flag %s shows %s", async (state, text) => {
    vi.mocked(fetchModuleFlags).mockResolvedValue({ vocabulary: state });
    renderAt("/vocabulary", [
      { path: "/vocabulary", element: <ModuleGate feature="vocabulary"><p>vocabulary page</p></ModuleGate> },
    ]);
    expect(await screen.findByText(text)).toBeTruthy();
  });
});

describe("redirects of old paths", () => {
  it.each([
    ["/login", "?x=1", "#a=1&d=2", "withoutD", "/login?x=1#a=1"],
    ["/login", "", "#d=2", "withoutD", "/login"],
    ["/login", "", "#access_token=t&type=magiclink", "withoutD", "/login#access_token=t&type=magiclink"],
    ["/billing", "?plan=pro", "#word-packs", "keep", "/billing?plan=pro#word-packs"],
    ["/forgot-password", "?e=1", "#x", "drop", "/forgot-password?e=1"],
  ] as const)("%s%s%s (%s) -> %s", (to, search, hash, rule, expected) => {
    expect(aliasTarget(to, search, hash, rule)).toBe(expected);
  });

  it("fills route parameters into the target", async () => {
    renderAt("/knowledge-base/source/s%201?tab=2", [
      { path: "/knowledge-base/source/:id", element: <AliasRedirect to="/library/source/:id" /> },
    ]);
    expect((await screen.findByRole("status")).textContent).toBe("/library/source/s%201?tab=2");
  });
});
