import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { defineDialog, isDialogAvailable, useDialogMounted } from "../../core/ui/dialogs.ts";
import { mayPlaceCaret } from "./useDocumentEditor.ts";

afterEach(cleanup);

const palette = defineDialog<{ mode: string }>("test-palette");

function PaletteDialog() {
  useDialogMounted(palette);
  return <div>palette</div>;
}

describe("the editor's caret and dialogs", () => {
  it("ignores an open flag whose dialog is not mounted, so the next document gets its caret", () => {
    expect(isDialogAvailable(palette)).toBe(false);
    act(() => palette.open({ mode: "commands" }));
    expect(palette.store.getState().open).toBe(true);
    expect(mayPlaceCaret()).toBe(true);
  });

  it("keeps the caret out while the dialog is on screen, and gives it back once it unmounts", () => {
    const input = document.body.appendChild(document.createElement("input"));
    input.focus();
    const { unmount } = render(<PaletteDialog />);
    expect(isDialogAvailable(palette)).toBe(true);
    act(() => palette.open({ mode: "documents" }));
    expect(document.activeElement).toBe(document.body); // opening takes the focus from the field
    expect(mayPlaceCaret()).toBe(false);
    unmount();
    expect([palette.store.getState().open, mayPlaceCaret()]).toEqual([false, true]);
    input.remove();
  });

  it("keeps the caret out while a menu or a modal element has the focus", () => {
    const menu = document.body.appendChild(document.createElement("div"));
    menu.setAttribute("role", "menu");
    const item = menu.appendChild(document.createElement("button"));
    item.focus();
    expect(mayPlaceCaret()).toBe(false);
    menu.remove();
    expect(mayPlaceCaret()).toBe(true);
  });
});
