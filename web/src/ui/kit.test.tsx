import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { blockingOverlayStore } from "./blockingOverlays.ts";
import { clampPercent, TabCountBubble } from "./basics.tsx";
import { Button } from "./Button.tsx";
import { Input } from "./Input.tsx";
import { ConfirmDialog } from "./overlays.tsx";
import { SafeExternalLink } from "./SafeExternalLink.tsx";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("buttons", () => {
  it.each([
    [{}, true],
    [{ variant: "unstyled" as const }, false],
    [{ size: "bare" as const }, false],
    [{ style: { height: 20 } }, false],
    [{ style: { borderRadius: 2 } }, false],
  ])("with %j is a pill: %s", (props, pill) => {
    render(<Button {...props}>Go</Button>);
    expect(screen.getByRole("button").hasAttribute("data-pill")).toBe(pill);
  });

  it("renders its child element when asked, keeping the button look", () => {
    render(
      <Button asChild variant="link">
        <a href="/billing">Billing</a>
      </Button>,
    );
    const link = screen.getByRole("link", { name: "Billing" });
    expect(link.className).toContain("k-btn");
    expect(link.getAttribute("data-variant")).toBe("link");
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("safe external links", () => {
  it("links an address that may be followed", () => {
    render(<SafeExternalLink href="mailto:help@example.org">Write</SafeExternalLink>);
    expect(screen.getByRole("link", { name: "Write" }).getAttribute("href")).toBe("mailto:help@example.org");
  });

  it("renders an unsafe address as plain text", () => {
    render(<SafeExternalLink href="javascript:alert(1)">Open</SafeExternalLink>);
    expect(screen.queryByRole("link")).toBeNull();
    expect(screen.getByText("Open")).toBeTruthy();
  });
});

describe("meters and counts", () => {
  it("clamps meter percentages and counts non-numbers as 0", () => {
    expect([clampPercent(-5), clampPercent(140), clampPercent(37.5), clampPercent("50"), clampPercent(NaN)]).toEqual([0, 100, 37.5, 0, 0]);
  });

  it("hides a count bubble for zero, negatives and no count", () => {
    const { container, rerender } = render(<TabCountBubble count={0} />);
    expect(container.textContent).toBe("");
    rerender(<TabCountBubble count={-2} />);
    expect(container.textContent).toBe("");
    rerender(<TabCountBubble count={null} />);
    expect(container.textContent).toBe("");
    rerender(<TabCountBubble count={3} />);
    expect(container.textContent).toBe("3");
  });
});

describe("text input", () => {
  it("shows the clear button only on touch screens and only with a value", () => {
    const onClear = vi.fn();
    const touch = (coarse: boolean) =>
      vi.stubGlobal("matchMedia", (q: string) => ({ matches: coarse && q.includes("coarse"), addEventListener() {}, removeEventListener() {} }));
    touch(false);
    const { unmount } = render(<Input value="abc" onChange={() => {}} onClear={onClear} />);
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
    unmount();
    touch(true);
    const second = render(<Input value="" onChange={() => {}} onClear={onClear} />);
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
    second.rerender(<Input value="abc" onChange={() => {}} onClear={onClear} />);
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect(onClear).toHaveBeenCalledTimes(1);
  });
});

describe("confirmation dialog", () => {
  it("counts as a blocking overlay while open and confirms through its button", () => {
    const onConfirm = vi.fn();
    const props = {
      onOpenChange: () => {},
      title: "Unsaved changes",
      description: "Close anyway?",
      tone: "destructive" as const,
      cancelLabel: "Cancel",
      confirmLabel: "Close without saving",
      onConfirm,
    };
    const { rerender } = render(<ConfirmDialog open {...props} />);
    expect(blockingOverlayStore.getState().openCount).toBe(1);
    const confirm = screen.getByRole("button", { name: "Close without saving" });
    expect(confirm.getAttribute("data-variant")).toBe("soft_destructive");
    fireEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    act(() => rerender(<ConfirmDialog open={false} {...props} />));
    expect(blockingOverlayStore.getState().openCount).toBe(0);
  });
});
