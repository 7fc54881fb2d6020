import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { authStore } from "../../core/session/authStore.ts";
import { parseUserProfile } from "../../core/session/userProfile.ts";
import { BetaApplyPage } from "./BetaApplyPage.tsx";
import { setFormRunnerLoader, type FormRunner, type FormRunnerData } from "./formRunner.ts";

function renderApply(status = { position: 3, totalWaiting: 10, tripettoSubmitted: false, formUid: "form-1" }) {
  const client = new QueryClient();
  client.setQueryData(queryKeys.beta.status, status);
  return render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={["/beta/apply"]}>
        <Routes>
          <Route path="/beta/apply" element={<BetaApplyPage />} />
          <Route path="/beta" element={<p>waitlist page</p>} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  document.cookie = "kestro_ref=FRIEND42";
  const user = parseUserProfile({ id: "u1", email: "a@b.c", createdAt: "2026-01-01T00:00:00Z", betaStatus: "beta_waitlist", subscription: null });
  act(() => authStore.setState({ user, accessToken: "t", isAuthenticated: true, authReady: true }));
});
afterEach(() => {
  vi.unstubAllEnvs();
  setFormRunnerLoader(null);
});

describe("the beta application page", () => {
  it("says the form is not configured when the build has no service token", async () => {
    vi.stubEnv("VITE_TRIPETTO_TOKEN", "");
    renderApply();
    await screen.findByText(/service token is missing/);
  });

  it("mounts the runner with the writer's ids and returns to the waitlist on submit", async () => {
    vi.stubEnv("VITE_TRIPETTO_TOKEN", "collector-token");
    let mounted: FormRunnerData | null = null;
    let submit: () => void = () => {};
    const runner: FormRunner = {
      async mount(_element, data, events) {
        mounted = data;
        submit = events.onSubmit;
        return { unmount() {} };
      },
    };
    setFormRunnerLoader(async (token) => {
      expect(token).toBe("collector-token");
      return runner;
    });
    renderApply();
    await vi.waitFor(() => expect(mounted).toEqual({ uid: "form-1", ref: "FRIEND42", source: "beta_gate" }));
    act(() => submit());
    await screen.findByText("waitlist page");
  });

  it("offers a retry when the runner cannot start", async () => {
    vi.stubEnv("VITE_TRIPETTO_TOKEN", "collector-token");
    const load = vi.fn().mockRejectedValueOnce(new Error("blocked")).mockResolvedValue({ mount: async () => ({ unmount() {} }) });
    setFormRunnerLoader(load);
    renderApply();
    const retry = await screen.findByRole("button", { name: "Try again" });
    await act(async () => retry.click());
    await vi.waitFor(() => expect(screen.queryByText(/Could not open the form/)).toBeNull());
    expect(load).toHaveBeenCalledTimes(2);
  });
});
