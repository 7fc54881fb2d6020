import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { setReportSink, type ErrorReport } from "../core/analytics/errorReporting.ts";
import { ErrorBoundary, OverlayBoundary } from "./ErrorBoundary.tsx";

let failing = true;
let sharedError = new Error("exploded");
function Fragile({ label }: { label: string }) {
  if (failing) throw sharedError;
  return <p>{label}</p>;
}

afterEach(() => {
  cleanup();
  setReportSink(null);
  vi.restoreAllMocks();
});

describe("error boundaries", () => {
  it("removes a crashed overlay without touching the page, and retries it when reopened", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    failing = true;
    const page = (open: boolean) => (
      <main>
        <p>page content</p>
        <OverlayBoundary name="palette" open={open}>
          {open ? <Fragile label="palette" /> : null}
        </OverlayBoundary>
      </main>
    );
    const { rerender } = render(page(true));
    expect(screen.getByText("page content")).toBeTruthy();
    expect(screen.queryByText("palette")).toBeNull();

    failing = false;
    rerender(page(false));
    rerender(page(true));
    expect(screen.getByText("palette")).toBeTruthy();
  });

  it("reports an error once however many boundaries see it, tagged with a boundary", () => {
    const reports: ErrorReport[] = [];
    setReportSink((report) => reports.push(report));
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    failing = true;
    sharedError = new Error("overlay exploded");
    // Two parts of the page fail on the same error object (a shared failed load).
    render(
      <>
        <ErrorBoundary scope="sidebar" fallback={<p>sidebar fallback</p>}>
          <Fragile label="x" />
        </ErrorBoundary>
        <ErrorBoundary scope="editor" fallback={(error) => <p>{(error as Error).message}</p>}>
          <Fragile label="y" />
        </ErrorBoundary>
      </>,
    );
    expect(screen.getByText("sidebar fallback")).toBeTruthy();
    expect(screen.getByText("overlay exploded")).toBeTruthy();
    const mine = reports.filter((r) => r.message === "overlay exploded");
    expect(mine).toHaveLength(1);
    expect(mine[0]!.context.tags).toEqual({ boundary: "sidebar" });
    expect(logged.mock.calls.some((call) => call[0] === "ErrorBoundary")).toBe(true);
  });
});
