import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Editor } from "@tiptap/core";
import { createTestEditor } from "../../editor/proposedEdits/testEditor.ts";
import { markdownSegments } from "../../editor/proposedEdits/markdownProjection.ts";
import type { EditBatch } from "../../editor/proposedEdits/types.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { cowriterStore } from "../cowriterStore.ts";
import { ReviewBar } from "./ReviewBar.tsx";

const DOC = "doc-1";
let editor: Editor;

beforeEach(() => {
  vi.useFakeTimers();
  uiStore.getState().setActiveSurface({ kind: "document", documentId: DOC });
  cowriterStore.getState().setAutoAccept("on");
  editor = createTestEditor("<p>The cat sat on the mat. A dog barked loudly.</p>");
});
afterEach(() => {
  cleanup();
  editor.destroy();
  vi.useRealTimers();
  cowriterStore.getState().setAutoAccept("off");
});

function replaceBatch(batchId: string, pairs: Array<[string, string]>): EditBatch {
  const text = markdownSegments(editor.state.doc).text;
  return {
    batchId,
    source: "cowriter",
    edits: pairs.map(([needle, replacement], i) => {
      const from = text.indexOf(needle);
      return { id: String(i + 1), kind: "replace" as const, from, to: from + needle.length, anchorHint: needle, text: replacement, reason: `Fix ${i + 1}` };
    }),
  };
}

function show(batch: EditBatch) {
  act(() => {
    editor.commands.addCowriterEditBatch(batch);
  });
}

const text = () => editor.state.doc.textContent;
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe("review bar auto-accept", () => {
  it("accepts a batch 5 s after it is shown, counting down on screen", () => {
    render(<ReviewBar editor={editor} documentId={DOC} />);
    show(replaceBatch("b1", [["cat", "fox"]]));
    expect(screen.getByRole("timer").textContent).toBe("auto-accept in 5s");
    advance(1100);
    expect(screen.getByRole("timer").textContent).toBe("auto-accept in 4s");
    advance(3800);
    expect(text()).toContain("The cat");
    advance(200);
    expect(text()).toContain("The fox sat");
    expect(screen.queryByTestId("edit-review-bar")).toBeNull();
  });

  it.each([
    ["typing", () => act(() => void editor.commands.insertContentAt(editor.state.doc.content.size - 1, " Indeed."))],
    ["pointing at an edit", () => fireEvent.pointerOver(editor.view.dom.querySelector("[data-cw-edit-id]")!)],
    ["opening the list", () => fireEvent.click(screen.getByRole("button", { name: /1 edit pending/ }))],
  ])("%s stops it for those edits; another batch starts it again", (_what, interrupt) => {
    render(<ReviewBar editor={editor} documentId={DOC} />);
    show(replaceBatch("b1", [["cat", "fox"]]));
    advance(2000);
    interrupt();
    expect(screen.queryByRole("timer")).toBeNull();
    advance(10_000);
    expect(text()).toContain("The cat");
    expect(screen.getByRole("button", { name: "Resume auto-accept" }).getAttribute("aria-pressed")).toBe("true");

    show(replaceBatch("b2", [["dog", "wolf"]]));
    expect(screen.getByRole("timer").textContent).toBe("auto-accept in 5s");
    advance(5000);
    expect(text()).toContain("The fox sat");
    expect(text()).toContain("A wolf barked");
  });

  it("with auto-accept off shows no countdown; the button switches it on and counts down", () => {
    cowriterStore.getState().setAutoAccept("off");
    render(<ReviewBar editor={editor} documentId={DOC} />);
    show(replaceBatch("b1", [["cat", "fox"]]));
    expect(screen.queryByRole("timer")).toBeNull();
    const button = screen.getByRole("button", { name: "Resume auto-accept" });
    expect(button.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(button);
    expect(cowriterStore.getState().autoAccept).toBe("on");
    expect(screen.getByRole("timer").textContent).toBe("auto-accept in 5s");
    expect(screen.getByRole("button", { name: "Pause auto-accept" }).getAttribute("aria-pressed")).toBe("false");
  });

  it("pausing while counting switches auto-accept off; resuming after a stop only restarts the countdown", () => {
    render(<ReviewBar editor={editor} documentId={DOC} />);
    show(replaceBatch("b1", [["cat", "fox"]]));
    fireEvent.click(screen.getByRole("button", { name: "Pause auto-accept" }));
    expect(cowriterStore.getState().autoAccept).toBe("off");
    expect(screen.queryByRole("timer")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Resume auto-accept" }));
    expect(cowriterStore.getState().autoAccept).toBe("on");
    fireEvent.pointerOver(editor.view.dom.querySelector("[data-cw-edit-id]")!);
    expect(screen.queryByRole("timer")).toBeNull();
    // Auto-accept stays on; the button only starts the countdown again.
    fireEvent.click(screen.getByRole("button", { name: "Resume auto-accept" }));
    expect(cowriterStore.getState().autoAccept).toBe("on");
    advance(5000);
    expect(text()).toContain("The fox sat");
  });

  it("does not count down while another surface is active", () => {
    uiStore.getState().setActiveSurface({ kind: "document", documentId: "other" });
    render(<ReviewBar editor={editor} documentId={DOC} />);
    show(replaceBatch("b1", [["cat", "fox"]]));
    expect(screen.queryByRole("timer")).toBeNull();
    act(() => uiStore.getState().setActiveSurface({ kind: "document", documentId: DOC }));
    expect(screen.getByRole("timer")).toBeTruthy();
  });
});

describe("review bar list", () => {
  it("lists pending edits only and Accept all drops the stale ones without applying them", () => {
    cowriterStore.getState().setAutoAccept("off");
    render(<ReviewBar editor={editor} documentId={DOC} />);
    show(replaceBatch("b1", [["cat", "fox"], ["dog", "wolf"]]));
    // Typing inside the second edit's span makes it stale.
    const dogAt = editor.state.doc.textContent.indexOf("dog") + 1;
    act(() => void editor.commands.insertContentAt(dogAt + 2, "g"));
    fireEvent.click(screen.getByRole("button", { name: /1 edit pending/ }));
    const list = screen.getByRole("group", { name: "Review individual edits" });
    expect(list.querySelectorAll("li")).toHaveLength(1);
    expect(list.textContent).toContain("fox");

    fireEvent.click(screen.getByRole("button", { name: "Accept all edits" }));
    expect(text()).toBe("The fox sat on the mat. A dogg barked loudly.");
    expect(editor.view.dom.querySelectorAll(".cw-diff")).toHaveLength(0);
  });

  it("accepts and rejects one by one from the list, numbered by place", () => {
    cowriterStore.getState().setAutoAccept("off");
    render(<ReviewBar editor={editor} documentId={DOC} />);
    show(replaceBatch("b1", [["cat", "fox"], ["dog", "wolf"]]));
    fireEvent.click(screen.getByRole("button", { name: /2 edits pending/ }));
    fireEvent.click(screen.getByRole("button", { name: "Reject edit 2" }));
    fireEvent.click(screen.getByRole("button", { name: "Accept edit 1" }));
    expect(text()).toBe("The fox sat on the mat. A dog barked loudly.");
    expect(screen.queryByTestId("edit-review-bar")).toBeNull();
  });
});
