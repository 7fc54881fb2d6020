import { afterEach, describe, expect, it } from "vitest";
import { TextSelection } from "@tiptap/pm/state";
import type { Editor } from "@tiptap/core";
import { createContentEditor } from "../testContentEditor.ts";
import { findSlashTrigger } from "./slashTrigger.ts";
import { hotkeyEvent, slashCatalogue } from "./builtinCommands.ts";
import { hotkeyFromEvent, normalizeHotkey } from "../../core/ui/hotkeys.ts";
import { slashSections } from "./slashCommands.ts";
import { labelOf, slashMenuStore, visibleCommands } from "./slashMenu.ts";
import { citationPickerStore } from "../citations/citationPickerStore.ts";
import { runtimeConfigStore } from "../../core/flags/runtimeConfig.ts";
import { RUNTIME_CONFIG_DEFAULTS } from "../../core/flags/runtimeConfigDefaults.ts";
import { draftWizardStore } from "../../core/ui/draftWizardStore.ts";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function typed(html: string): Editor {
  editor = createContentEditor(html);
  const end = editor.state.doc.firstChild!.nodeSize - 1;
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, end)));
  return editor;
}

describe("slash trigger", () => {
  it.each([
    ["at the start of a line", "<p>/tab</p>", "tab"],
    ["after a space", "<p>a figure /ref</p>", "ref"],
    ["just the slash", "<p>see /</p>", ""],
    ["inside a word", "<p>and/or</p>", null],
    ["a URL", "<p>http://example</p>", null],
    ["in a code block", "<pre><code>x /tab</code></pre>", null],
    ["a query over 60 characters", `<p>/${"a".repeat(61)}</p>`, null],
  ])("%s", (_name, html, query) => {
    const trigger = findSlashTrigger(typed(html).state);
    expect(trigger?.query ?? null).toBe(query);
    if (trigger) expect(editor!.state.doc.textBetween(trigger.from, trigger.to)).toBe(`/${query}`);
  });
});

describe("slash ranking", () => {
  const rank = (query: string, off: string[] = []) =>
    slashSections(slashCatalogue(off, [{ id: "t1", name: "Literature review", category: "Academic", subcategory: "Review" }]), query, "suggested", labelOf, () => true)
      .flatMap((s) => s.commands)
      .map((c) => c.key);

  it.each([
    ["tab", "table"],
    ["gen", "draft"],
    ["h2", "h2"],
    ["math", "equation"],
    ["lit", "template:t1"],
  ])('"/%s" ranks %s first', (query, key) => {
    expect(rank(query)[0]).toBe(key);
  });

  it("drops Translate selection when the translate module is off", () => {
    expect(rank("trans")).toContain("translate");
    expect(rank("trans", ["translate"])).not.toContain("translate");
  });

  it("lists blocks before tools without a query, and nothing for a query that matches none", () => {
    const sections = slashSections(slashCatalogue([], []), "", "suggested", labelOf, () => true);
    expect(sections.map((s) => s.group)).toEqual(["blocks", "modules"]);
    expect(rank("zzzz")).toEqual([]);
  });
});

describe("running a slash command", () => {
  it("replaces the typed /table with a 3 × 3 table with a header row", async () => {
    const e = typed("<p>/tab</p>");
    slashMenuStore.setState({ commands: slashCatalogue([], []) });
    e.commands.openSlashMenu();
    expect(visibleCommands()[0]?.key).toBe("table");
    expect(e.commands.runSlashCommand("table")).toBe(true);
    await Promise.resolve();
    // The emptied line takes the table.
    const table = e.state.doc.firstChild!;
    expect(e.state.doc.textContent).toBe("");
    expect([table.type.name, table.childCount, table.firstChild!.childCount, table.firstChild!.firstChild!.type.name]).toEqual(["table", 3, 3, "tableHeader"]);
  });

  it("refuses a command that says why it cannot run, and leaves the typed text", async () => {
    runtimeConfigStore.getState().setConfig({ ...RUNTIME_CONFIG_DEFAULTS, draftsEnabled: false });
    const e = typed("<p>/gen</p>");
    slashMenuStore.setState({ commands: slashCatalogue([], [{ id: "t1", name: "Lab report", category: "academic_document", subcategory: null }]) });
    e.commands.openSlashMenu();
    expect(e.commands.runSlashCommand("draft")).toBe(false);
    // The templates panel is not there yet: its commands say so instead of opening nothing.
    expect(e.commands.runSlashCommand("template:t1")).toBe(false);
    expect(e.state.doc.textContent).toBe("/gen");

    runtimeConfigStore.getState().setConfig({ ...RUNTIME_CONFIG_DEFAULTS, draftsEnabled: true });
    expect(e.commands.runSlashCommand("draft")).toBe(true);
    await Promise.resolve();
    expect(draftWizardStore.getState().draftWizardRequested).toBe(true);
    expect(e.state.doc.textContent).toBe("");
    runtimeConfigStore.getState().reset();
    draftWizardStore.getState().clearDraftWizardRequest();
  });
});

describe("AI edit", () => {
  it.each([
    ["Mod+Shift+K elsewhere", "Mod+Shift+K", false, { key: "K", code: "KeyK", ctrlKey: true, metaKey: false, shiftKey: true, altKey: false }],
    ["Mod+Shift+K on a Mac", "Mod+Shift+K", true, { key: "K", code: "KeyK", ctrlKey: false, metaKey: true, shiftKey: true }],
    ["a chosen Mod+I", "Mod+I", false, { key: "i", code: "KeyI", ctrlKey: true, shiftKey: false }],
  ])("presses the composer's current keys: %s", (_name, keys, apple, init) => {
    const event = new KeyboardEvent("keydown", hotkeyEvent(keys, apple)!);
    expect(event).toMatchObject(init);
    expect(hotkeyFromEvent(event)).toBe(normalizeHotkey(keys));
  });
});

describe('"/cite" and Enter', () => {
  const enter = (e: Editor) => e.view.someProp("handleKeyDown", (f) => f(e.view, new KeyboardEvent("keydown", { key: "Enter" })));

  it.each([
    ["after a space", "<p>As shown /cite</p>", true, "As shown "],
    ["at the line start", "<p>/cite</p>", true, ""],
    ["glued to a word", "<p>see/cite</p>", false, "see/cite"],
  ])("%s", (_name, html, opens, text) => {
    const e = typed(html);
    citationPickerStore.setState({ citationPickerOpen: false });
    enter(e);
    expect(citationPickerStore.getState().citationPickerOpen).toBe(opens);
    if (opens) expect(e.state.doc.firstChild!.textContent).toBe(text);
    else expect(e.state.doc.childCount).toBe(2);
  });
});
