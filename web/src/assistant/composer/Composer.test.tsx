import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { builtinSkills } from "../skills/skills.ts";
import { Composer, type ComposerSubmit } from "./Composer.tsx";

afterEach(cleanup);

function Harness({ onSubmit, onFiles, busy }: { onSubmit: (s: ComposerSubmit) => void; onFiles?: (files: File[]) => void; busy?: boolean }) {
  const [value, setValue] = useState("");
  return (
    <Composer
      value={value}
      onChange={setValue}
      onSubmit={onSubmit}
      onStop={() => {}}
      streaming={false}
      skills={builtinSkills()}
      label="Message"
      placeholder="Ask"
      {...(onFiles ? { onFiles } : {})}
      busy={busy ?? false}
    />
  );
}

/** Types `text` as the writer would: the value and the caret at its end. */
function type(field: HTMLTextAreaElement, text: string) {
  fireEvent.change(field, { target: { value: text, selectionStart: text.length, selectionEnd: text.length } });
}

describe("the assistant composer", () => {
  it("Escape in the skill menu closes it and drops only the typed token", () => {
    render(<Harness onSubmit={() => {}} />);
    const field = screen.getByRole("textbox", { name: "Message" }) as HTMLTextAreaElement;
    type(field, "Keep this draft /for");
    expect(screen.getByRole("listbox")).toBeTruthy();
    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(field.value).toBe("Keep this draft ");
  });

  it("Enter picks the highlighted skill, asks its missing choice, and sends with the chosen value", () => {
    const onSubmit = vi.fn();
    render(<Harness onSubmit={onSubmit} />);
    const field = screen.getByRole("textbox", { name: "Message" }) as HTMLTextAreaElement;
    type(field, "/translat");
    fireEvent.keyDown(field, { key: "Enter" });
    expect(screen.getByTestId("skill-chip").textContent).toBe("/translate");
    // The required language is asked before anything can be sent.
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Ukrainian" }));
    expect(screen.getByTestId("skill-chip").textContent).toBe("/translate · Ukrainian");
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onSubmit).toHaveBeenCalledWith({ prompt: "", skill: expect.objectContaining({ slug: "translate" }), params: { targetLang: "uk" } });
  });

  it("Backspace on an empty draft removes the chosen skill", () => {
    render(<Harness onSubmit={() => {}} />);
    const field = screen.getByRole("textbox", { name: "Message" }) as HTMLTextAreaElement;
    type(field, "/formal");
    fireEvent.keyDown(field, { key: "Tab" });
    expect(screen.getByTestId("skill-chip")).toBeTruthy();
    fireEvent.keyDown(field, { key: "Backspace" });
    expect(screen.queryByTestId("skill-chip")).toBeNull();
  });

  it("takes pasted images as attachments, leaves pasted text to the field, and sends nothing while a file uploads", () => {
    const onFiles = vi.fn();
    const onSubmit = vi.fn();
    const { rerender } = render(<Harness onSubmit={onSubmit} onFiles={onFiles} busy />);
    const field = screen.getByRole("textbox", { name: "Message" }) as HTMLTextAreaElement;
    const png = new File([new Uint8Array(4)], "shot.png", { type: "image/png" });
    const note = new File(["x"], "note.txt", { type: "text/plain" });
    const pasted = fireEvent.paste(field, { clipboardData: { files: [note, png] } });
    expect(pasted).toBe(false);
    expect(onFiles).toHaveBeenCalledWith([png]);
    expect(fireEvent.paste(field, { clipboardData: { files: [] } })).toBe(true);
    type(field, "Describe the chart");
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onSubmit).not.toHaveBeenCalled();
    rerender(<Harness onSubmit={onSubmit} onFiles={onFiles} busy={false} />);
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onSubmit).toHaveBeenCalledTimes(1);
  });
});
