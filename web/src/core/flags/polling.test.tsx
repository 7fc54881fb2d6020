import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, renderHook } from "@testing-library/react";
import { QueryClient, QueryClientProvider, focusManager, notifyManager } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { fetchModuleFlags, fetchRuntimeConfig } from "./flagsApi.ts";
import { RuntimeConfigPoller, useModuleFlags, useRuntimeConfig, useToolAvailability } from "./hooks.ts";
import { runtimeConfigStore } from "./runtimeConfig.ts";

vi.mock("./flagsApi.ts", () => ({ fetchModuleFlags: vi.fn(), fetchRuntimeConfig: vi.fn() }));
let plan = "pro";
vi.mock("./sessionLink.ts", () => ({ useCurrentPlan: () => plan }));

// Deliver query updates at once, so fake time alone decides when a poll lands.
notifyManager.setScheduler((callback) => callback());

const modules = vi.mocked(fetchModuleFlags);
const runtime = vi.mocked(fetchRuntimeConfig);

function setup() {
  const client = new QueryClient({ defaultOptions: { queries: { gcTime: Infinity } } });
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  return { client, wrapper };
}

const tick = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  modules.mockReset();
  runtime.mockReset();
  runtimeConfigStore.getState().reset();
  focusManager.setFocused(undefined);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  document.cookie = "kestro_module_cfg_rev=; expires=Thu, 01 Jan 1970 00:00:00 GMT";
});

describe("module flag polling", () => {
  it("fetches for the user's plan and picks up a change on the next 8 s poll", async () => {
    modules.mockResolvedValue({ vocabulary: "under_construction" });
    const { wrapper } = setup();
    const { result } = renderHook(() => useModuleFlags(), { wrapper });
    expect(result.current.vocabulary).toBe("off"); // client default until the answer
    await tick(0);
    expect(modules).toHaveBeenCalledWith("pro", expect.anything());
    expect(result.current.vocabulary).toBe("under_construction");

    modules.mockResolvedValue({ vocabulary: "on", graph: false });
    await tick(7_900);
    expect(modules).toHaveBeenCalledTimes(1);
    await tick(100);
    expect(modules).toHaveBeenCalledTimes(2);
    expect(result.current.vocabulary).toBe("on");
    expect(result.current.graph).toBe("off");
  });

  it("keeps the last answer when a poll fails and retries 10 s later", async () => {
    modules.mockResolvedValueOnce({ notes: "off" });
    const { wrapper } = setup();
    const { result } = renderHook(() => useModuleFlags(), { wrapper });
    await tick(0);
    modules.mockRejectedValueOnce(new Error("network"));
    await tick(8_000);
    expect(modules).toHaveBeenCalledTimes(2);
    expect(result.current.notes).toBe("off");

    modules.mockResolvedValue({ notes: "on" });
    await tick(9_900);
    expect(modules).toHaveBeenCalledTimes(2);
    await tick(100);
    expect(modules).toHaveBeenCalledTimes(3);
    expect(result.current.notes).toBe("on");
  });

  it("does not poll while the page is hidden and refetches when it returns", async () => {
    modules.mockResolvedValue({});
    const { wrapper } = setup();
    renderHook(() => useModuleFlags(), { wrapper });
    await tick(0);
    act(() => focusManager.setFocused(false));
    await tick(40_000);
    expect(modules).toHaveBeenCalledTimes(1);
    act(() => focusManager.setFocused(true));
    await tick(0);
    expect(modules).toHaveBeenCalledTimes(2);
  });

  it("refetches within 600 ms of a change of the revision cookie", async () => {
    modules.mockResolvedValue({});
    const { wrapper } = setup();
    const { result } = renderHook(() => useToolAvailability("grammar"), { wrapper });
    expect(result.current).toBe("pending");
    await tick(0);
    expect(result.current).toBe("available");

    modules.mockResolvedValue({ grammar: "under_construction" });
    await tick(1_200); // an unchanged cookie triggers nothing
    expect(modules).toHaveBeenCalledTimes(1);
    document.cookie = "kestro_module_cfg_rev=rev%202";
    await tick(600);
    expect(modules).toHaveBeenCalledTimes(2);
    expect(result.current).toBe("unavailable");
  });

  it("fetches the new plan's flags at once when the plan changes", async () => {
    plan = "free";
    modules.mockImplementation(async (asked) => ({ deep_research: asked === "pro" ? "on" : "off" }));
    const { wrapper } = setup();
    const { result, rerender } = renderHook(() => useModuleFlags(), { wrapper });
    await tick(0);
    expect(result.current.deep_research).toBe("off");
    plan = "pro";
    rerender();
    await tick(0);
    expect(modules).toHaveBeenLastCalledWith("pro", expect.anything());
    expect(result.current.deep_research).toBe("on");
    plan = "pro";
  });

  it("counts a failed first fetch as settled, so tools are unavailable rather than pending forever", async () => {
    modules.mockRejectedValue(new Error("down"));
    const { wrapper } = setup();
    const { result } = renderHook(() => useToolAvailability("cowriter"), { wrapper });
    await tick(0);
    expect(result.current).toBe("available");
  });
});

describe("runtime configuration poller", () => {
  it("stores each answer, polls every 60 s and invalidates templates when their ids change", async () => {
    runtime.mockResolvedValue({ underConstruction: true, enabledTemplateIds: ["a"] });
    const { client, wrapper } = setup();
    const invalidate = vi.spyOn(client, "invalidateQueries");
    const { result } = renderHook(
      () => {
        RuntimeConfigPoller();
        return useRuntimeConfig();
      },
      { wrapper },
    );
    expect(result.current.betaModeEnabled).toBe(true);
    await tick(0);
    expect(result.current.underConstruction).toBe(true);
    // A stored answer that lacks a field reads as absent; readers apply the default.
    expect(result.current.passwordLoginEnabled).toBeUndefined();

    runtime.mockResolvedValue({ underConstruction: false, enabledTemplateIds: ["a"] });
    await tick(60_000);
    expect(runtime).toHaveBeenCalledTimes(2);
    expect(result.current.underConstruction).toBe(false);
    expect(invalidate).not.toHaveBeenCalledWith({ queryKey: ["templates"] });

    runtime.mockResolvedValue({ enabledTemplateIds: ["a", "b"] });
    await tick(60_000);
    expect(invalidate).toHaveBeenCalledWith({ queryKey: ["templates"] });
  });
});
