import { beforeEach, describe, expect, it, vi } from "vitest";
import { Suspense } from "react";
import { cleanup, render, screen } from "@testing-library/react";
import { lazyRetryKey, lazyWithRetry, loadWithRetry } from "./lazyWithRetry.ts";
import type { RecoveryAnswer, StaleChunkRecovery } from "./staleChunkRecovery.ts";

function recoveryAnswering(answer: RecoveryAnswer): StaleChunkRecovery {
  return {
    isChunkError: () => true,
    recoverFromRouter: vi.fn(async () => answer),
    recoverFromLazyLoad: vi.fn(async () => answer),
    manualReload: vi.fn(async () => {}),
  };
}

// A loader as the build emits it: its text names the chunk it imports.
const failing = Object.assign(
  async (): Promise<never> => {
    throw new TypeError("Failed to fetch dynamically imported module");
  },
  { toString: () => '() => import("./does-not-exist-page.js")' },
);
const { key } = lazyRetryKey(failing);
const noWait = vi.fn(async () => {});

beforeEach(() => {
  sessionStorage.clear();
  noWait.mockClear();
});

describe("lazy page loading", () => {
  it("keys the retry mark by the module path of the dynamic import", () => {
    expect(key).toBe("lazy-retry:./does-not-exist-page.js");
  });

  it("asks recovery to reload once, with the module path as hint, then fails with the load error", async () => {
    const recovery = recoveryAnswering("reloading");
    await expect(loadWithRetry(failing, recovery, noWait)).rejects.toThrow();
    expect(recovery.recoverFromLazyLoad).toHaveBeenCalledWith(expect.anything(), "./does-not-exist-page.js");
    expect(noWait).toHaveBeenCalledWith(10_000);
    expect(sessionStorage.getItem(key)).toBe("1");

    // After the reload the same failure goes straight to the error screen.
    await expect(loadWithRetry(failing, recovery, noWait)).rejects.toThrow();
    expect(recovery.recoverFromLazyLoad).toHaveBeenCalledTimes(1);
  });

  it("clears the mark when recovery declines, so a later attempt may recover again", async () => {
    const recovery = recoveryAnswering("unreachable");
    await expect(loadWithRetry(failing, recovery, noWait)).rejects.toThrow();
    expect(noWait).not.toHaveBeenCalled();
    expect(sessionStorage.getItem(key)).toBeNull();
  });

  it("clears the mark after a successful load", async () => {
    const loader = async () => ({ default: "page" });
    sessionStorage.setItem(lazyRetryKey(loader).key, "1");
    await expect(loadWithRetry(loader, recoveryAnswering("refused"), noWait)).resolves.toEqual({ default: "page" });
    expect(sessionStorage.getItem(lazyRetryKey(loader).key)).toBeNull();
  });
});

describe("a route page fetched ahead", () => {
  it("renders in the first pass once its code has arrived, with the export picked", async () => {
    let fetched!: () => void;
    const arrived = new Promise<void>((resolve) => (fetched = resolve));
    const loader = vi.fn(async () => {
      fetched();
      return { ProfilePage: () => <h1>Profile</h1> };
    });
    const Page = lazyWithRetry(loader, (m) => m.ProfilePage);
    Page.preload();
    await arrived;
    await Promise.resolve();
    render(
      <Suspense fallback={<p>loading</p>}>
        <Page />
      </Suspense>,
    );
    expect(screen.getByRole("heading").textContent).toBe("Profile");
    expect(screen.queryByText("loading")).toBeNull();
    expect(loader).toHaveBeenCalledTimes(1);
    cleanup();
  });
});
