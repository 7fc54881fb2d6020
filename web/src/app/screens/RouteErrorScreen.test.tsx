import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { staleChunkRecovery } from "../staleChunkRecovery.ts";
import { RouteErrorView } from "./RouteErrorScreen.tsx";

const chunkError = () => new TypeError("Failed to fetch dynamically imported module: http://x.test/assets/P-1.js");

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function setOnline(online: boolean) {
  vi.spyOn(navigator, "onLine", "get").mockReturnValue(online);
}

describe("route error screen", () => {
  it("shows 'updating' while recovery reloads, and 'could not load' if the page is still there 10 s later", async () => {
    vi.useFakeTimers();
    setOnline(true);
    vi.spyOn(staleChunkRecovery, "recoverFromRouter").mockResolvedValue("reloading");
    render(<RouteErrorView error={chunkError()} />);
    expect(screen.getByRole("heading").textContent).toBe("Updating Kestro");
    await act(() => vi.advanceTimersByTimeAsync(9_900));
    expect(screen.queryByText("This page could not load")).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(screen.getByText("This page could not load")).toBeTruthy();
    expect(screen.getByText("Part of the app did not load. Reload the page to try again.")).toBeTruthy();
  });

  it("says so at once when a second failure comes within the reload window, with the offline text when offline", async () => {
    setOnline(false);
    vi.spyOn(staleChunkRecovery, "recoverFromRouter").mockResolvedValue("refused");
    render(<RouteErrorView error={chunkError()} />);
    expect(await screen.findByText("This page could not load")).toBeTruthy();
    expect(screen.getByText("You appear to be offline. Reconnect, then reload the page.")).toBeTruthy();
    const manual = vi.spyOn(staleChunkRecovery, "manualReload").mockResolvedValue();
    act(() => screen.getByRole("button", { name: "Reload the page" }).click());
    expect(manual).toHaveBeenCalledTimes(1);
  });

  it("shows the crash screen for an error that is not about code chunks", () => {
    const recover = vi.spyOn(staleChunkRecovery, "recoverFromRouter");
    render(<RouteErrorView error={new Error("render failed")} />);
    expect(screen.getByRole("heading").textContent).toBe("Something broke on our side");
    expect(recover).not.toHaveBeenCalled();
  });
});
