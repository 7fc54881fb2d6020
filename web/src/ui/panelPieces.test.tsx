import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SegmentedProgress, urgencyOf, UsagePanel } from "./figures.tsx";
import { PanelHero } from "./hero.tsx";
import { ChipRemoveButton, MoreMenu, SelectionField, type SelectionFieldProps } from "./panelPieces.tsx";

afterEach(cleanup);

function Field(props: Partial<SelectionFieldProps> & { initial?: string }) {
  const [value, setValue] = useState(props.initial ?? "");
  return <SelectionField label="Text" value={value} onChange={setValue} {...props} />;
}

describe("selection field", () => {
  it("submits on Enter alone, keeps Shift+Enter for a new line, and submits nothing while not allowed or busy", () => {
    const submit = vi.fn();
    const { rerender } = render(<Field initial="Ein Satz" onSubmit={submit} submitHint="to check" newLineHint="new line" />);
    const box = screen.getByRole("textbox", { name: "Text" });
    expect(box.tagName).toBe("TEXTAREA");
    expect((box as HTMLTextAreaElement).rows).toBe(5);
    expect(fireEvent.keyDown(box, { key: "Enter", shiftKey: true })).toBe(true); // not prevented: a new line
    expect(submit).not.toHaveBeenCalled();
    expect(fireEvent.keyDown(box, { key: "Enter" })).toBe(false);
    expect(submit).toHaveBeenCalledTimes(1);
    expect(screen.getByText("↵")).toBeTruthy();
    expect(screen.getByText("⇧↵")).toBeTruthy();

    rerender(<Field initial="Ein Satz" onSubmit={submit} canSubmit={false} />);
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Enter" });
    rerender(<Field initial="Ein Satz" onSubmit={submit} busy pendingLabel="Checking…" />);
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Enter" });
    expect(submit).toHaveBeenCalledTimes(1);
    expect(screen.getByText("Checking…")).toBeTruthy();
  });

  it("is at least 3 lines high, shows a source text read-only, and offers a submit button with its hint", () => {
    const submit = vi.fn();
    render(<Field rows={1} />);
    expect((screen.getByRole("textbox") as HTMLTextAreaElement).rows).toBe(3);
    cleanup();
    render(<Field sourceText="Der Text aus dem Dokument." />);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.getByText("Der Text aus dem Dokument.")).toBeTruthy();
    cleanup();
    render(<Field initial="x" onSubmit={submit} submitLabel="Check" submitHint="Uses 1 credit" />);
    fireEvent.click(screen.getByRole("button", { name: "Check" }));
    expect(submit).toHaveBeenCalledTimes(1);
    expect(screen.getByText("Uses 1 credit")).toBeTruthy();
  });

  it("takes the focus back with the cursor at the end when it switches to one line after the writer used it", () => {
    const { rerender } = render(<Field initial="Zweite Zeile" multiline />);
    const box = screen.getByRole("textbox");
    box.focus();
    fireEvent.focus(box);
    box.blur();
    rerender(<Field initial="Zweite Zeile" multiline={false} />);
    const line = screen.getByRole("textbox") as HTMLInputElement;
    expect(line.tagName).toBe("INPUT");
    expect(document.activeElement).toBe(line);
    expect(line.selectionStart).toBe("Zweite Zeile".length);
  });
});

describe("panel header and chips", () => {
  it("shows no More menu without items", () => {
    const { container } = render(<MoreMenu items={[]} />);
    expect(container.innerHTML).toBe("");
    render(<MoreMenu items={[{ id: "a", label: "Export", onSelect: () => {} }]} />);
    expect(screen.getByRole("button", { name: "More" })).toBeTruthy();
  });

  it("names what a chip's remove button removes", () => {
    const remove = vi.fn();
    render(<ChipRemoveButton item="English" onRemove={remove} />);
    fireEvent.click(screen.getByRole("button", { name: "Remove English" }));
    expect(remove).toHaveBeenCalled();
  });
});

describe("figures", () => {
  it.each([
    [0, 100, "default"],
    [74, 100, "default"],
    [75, 100, "warning"],
    [90, 100, "urgent"],
    [100, 100, "exhausted"],
    [120, 100, "exhausted"],
    [5, null, "default"],
    [5, 0, "default"],
  ] as const)("%s of %s is %s", (used, limit, urgency) => {
    expect(urgencyOf(used, limit)).toBe(urgency);
  });

  it("colours usage rows by urgency, shows unlimited rows without a bar, and clamps bars", () => {
    const { container } = render(
      <UsagePanel
        locale="en"
        rows={[
          { id: "a", label: "Words", used: 4600, limit: 5000 },
          { id: "b", label: "Notes", used: 3, limit: null },
          { id: "c", label: "Checks", used: 25, limit: 20, urgency: "exhausted" },
        ]}
      />,
    );
    const rows = [...container.querySelectorAll(".k-usage__row")];
    expect(rows.map((r) => r.getAttribute("data-urgency"))).toEqual(["urgent", "default", "exhausted"]);
    expect(rows[0]!.textContent).toContain("4,600 / 5,000");
    expect(rows[1]!.querySelector(".k-usage__bar")).toBeNull();
    expect((rows[2]!.querySelector(".k-usage__fill") as HTMLElement).style.width).toBe("100%");
  });

  it("keeps a small segment visible, drops empty ones and clamps shares", () => {
    render(
      <SegmentedProgress
        label="Quota"
        segments={[
          { id: "a", percent: 0.4 },
          { id: "b", percent: 0 },
          { id: "c", percent: Number.NaN },
          { id: "d", percent: 250 },
        ]}
      />,
    );
    const meter = screen.getByRole("meter", { name: "Quota" });
    const parts = [...meter.querySelectorAll<HTMLElement>(".k-segments__part")];
    expect(parts.map((p) => [p.style.flexBasis, p.style.minWidth])).toEqual([
      ["0.4%", "6px"],
      ["100%", "6px"],
    ]);
    expect(meter.getAttribute("aria-valuenow")).toBe("100");
  });

  it("fills the hero's pips in proportion and reads the gauge out", () => {
    const { container } = render(<PanelHero tool="score" heading="Readability" gauge={{ value: 72, max: 100, label: "72 of 100" }} />);
    expect(container.querySelectorAll(".k-hero__pip[data-on]")).toHaveLength(4);
    expect(screen.getByRole("img", { name: "72 of 100" })).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Readability" })).toBeTruthy();
  });
});
