import { afterEach, describe, expect, it, vi } from "vitest";
import { Suspense } from "react";
import { act, cleanup, render, screen } from "@testing-library/react";
import { preloadableLazy } from "./preloadableLazy.ts";

afterEach(cleanup);

function Page({ title }: { title: string }) {
  return <h1>{title}</h1>;
}

function show(Component: React.ComponentType<{ title: string }>) {
  return render(
    <Suspense fallback={<p>loading</p>}>
      <Component title="Thesis draft" />
    </Suspense>,
  );
}

describe("a lazily loaded page", () => {
  it("whose code was fetched ahead shows in the first render, never its placeholder", async () => {
    const load = vi.fn(async () => Page);
    const Lazy = preloadableLazy(load);
    await Lazy.preload();
    show(Lazy);
    expect(screen.getByRole("heading").textContent).toBe("Thesis draft");
    expect(screen.queryByText("loading")).toBeNull();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("not fetched ahead shows its placeholder, then the page with its props", async () => {
    let arrive: (c: typeof Page) => void = () => {};
    const load = vi.fn(() => new Promise<typeof Page>((resolve) => (arrive = resolve)));
    const Lazy = preloadableLazy(load);
    show(Lazy);
    expect(screen.getByText("loading")).toBeTruthy();
    await act(async () => arrive(Page));
    expect(await screen.findByRole("heading")).toBeTruthy();
    expect(screen.getByRole("heading").textContent).toBe("Thesis draft");

  });

  it("whose prefetch failed still loads when shown", async () => {
    const Lazy = preloadableLazy(async () => Page, async () => {
      throw new TypeError("Failed to fetch dynamically imported module");
    });
    await expect(Lazy.preload()).rejects.toThrow();
    show(Lazy);
    expect(await screen.findByRole("heading")).toBeTruthy();
  });
});
