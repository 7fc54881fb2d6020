import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { builtinSkills } from "../skills/skills.ts";
import { Composer, type ComposerSubmit } from "./Composer.tsx";

afterEach(cleanup);

function Harness({ onSubmit }: { onSubmit: (s: ComposerSubmit) => void }) {
  const [value, setValue] = useState("");
  return (
    <Composer value={value} onChange={setValue} onSubmit={onSubmit} onStop={() => {}} streaming={false} skills={builtinSkills()} label="Message" placeholder="Ask" />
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
});
