import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ModuleState } from "../../core/flags/moduleFlags.ts";
import { activeModuleStore } from "../../core/ui/activeModuleStore.ts";
import { uiStore, type ActiveSurface } from "../../core/ui/uiStore.ts";

let commentsState: ModuleState = "on";
vi.mock("../../core/flags/hooks.ts", () => ({ useToolState: () => commentsState }));
vi.mock("../comments/CommentsPanel.tsx", () => ({ CommentsPanel: () => <p>the document's threads</p> }));

const { NotesPanel } = await import("./NotesPanel.tsx");

afterEach(() => {
  cleanup();
  uiStore.getState().setActiveSurface(null);
});

function show(surface: ActiveSurface | null, comments: ModuleState, active: string) {
  commentsState = comments;
  uiStore.getState().setActiveSurface(surface);
  activeModuleStore.getState().setActiveId(active);
  render(<NotesPanel />);
}

const documentSurface: ActiveSurface = { kind: "document", documentId: "d1" };

describe("the notes panel", () => {
  it("on a document carries the comments as a second tab, and the tabs switch the active module", async () => {
    show(documentSurface, "on", "notes");
    expect(screen.getByRole("tab", { name: "Notes" }).getAttribute("aria-selected")).toBe("true");
    screen.getByText("Notes is not built yet");
    fireEvent.click(screen.getByRole("tab", { name: "Comments" }));
    expect(activeModuleStore.getState().activeId).toBe("comments");
    expect(uiStore.getState().isRightPanelOpen).toBe(true);
    await screen.findByText("the document's threads");
    expect(screen.getByRole("tab", { name: "Comments" }).getAttribute("aria-selected")).toBe("true");
    fireEvent.click(screen.getByRole("tab", { name: "Notes" }));
    expect(activeModuleStore.getState().activeId).toBe("notes");
    screen.getByText("Notes is not built yet");
  });

  it.each([
    ["a PDF", { kind: "pdf", sourceId: "s1" } as ActiveSurface, "on" as const],
    ["no surface", null, "on" as const],
    ["a document with comments off", documentSurface, "off" as const],
  ])("on %s shows the notes alone", (_, surface, comments) => {
    show(surface, comments, "comments");
    expect(screen.queryByRole("tab")).toBeNull();
    screen.getByText("Notes is not built yet");
  });

  it("shows the under-construction placeholder in the comments tab while comments are under construction", () => {
    show(documentSurface, "under_construction", "comments");
    expect(screen.queryByText("the document's threads")).toBeNull();
    screen.getByRole("status");
  });
});
