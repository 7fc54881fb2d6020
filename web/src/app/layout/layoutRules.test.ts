import { describe, expect, it, vi } from "vitest";
import { whenIdle } from "../../core/ui/idle.ts";
import { features } from "../features.ts";
import { gatherLayoutParts } from "./featureLayouts.ts";
import { railModules, shownModule, toolFlagKeys, type ModuleState } from "./moduleRules.ts";
import {
  currentLayoutMode,
  handleKeyWidth,
  isRightPanelOverlay,
  isSidebarCompact,
  overlayPanelBounds,
  overlayPanelWidth,
} from "./responsive.ts";

describe("responsive rules", () => {
  it("makes the sidebar a drawer up to 1180 px", () => {
    expect([isSidebarCompact(1180), isSidebarCompact(1181)]).toEqual([true, false]);
  });

  it.each([
    [1501, false, true, "default", true],
    [1502, false, true, "default", false],
    [1295, false, false, "default", true],
    [1296, false, false, "default", false],
    [1453, false, true, "half", true],
    [1454, false, true, "half", false],
    [1000, true, false, "default", true],
  ] as const)("at %i px (compact sidebar %s, open %s, preset %s) the panel is an overlay: %s", (width, compact, open, preset, overlay) => {
    expect(isRightPanelOverlay(width, compact, open, preset)).toBe(overlay);
  });

  it("keeps an overlay panel on an 800 px window between 432 and 752 px", () => {
    expect(overlayPanelBounds(800)).toEqual({ min: 432, max: 752 });
    expect(overlayPanelWidth(2000, "default", 800)).toBe(752);
    expect(overlayPanelWidth(100, "default", 800)).toBe(432);
    expect(overlayPanelWidth(null, "half", 1000)).toBe(500);
    expect(overlayPanelWidth(null, "default", 400)).toBe(352);
  });

  it.each([
    ["ArrowLeft", false, 624],
    ["ArrowRight", false, 576],
    ["ArrowRight", true, 504],
    ["Home", false, 752],
    ["End", false, 432],
    ["Enter", false, null],
  ])("the resize handle answers %s (Shift %s) with %s", (key, shift, expected) => {
    expect(handleKeyWidth(key, shift, 600, { min: 432, max: 752 })).toBe(expected);
  });

  it.each([
    [{ hasSplit: true }, "split-source"],
    [{ preset: "half", activeModule: "cowriter" }, "split-cowriter"],
    [{ isSidebarOpen: false, isRightPanelOpen: false, railHidden: true }, "focus"],
    [{ isSidebarOpen: false, isRightPanelOpen: false }, "centered"],
    [{}, "default"],
    [{ isSidebarOpen: false }, null],
  ] as const)("%j is the layout mode %s", (over, expected) => {
    const base = {
      hasSplit: false,
      isSidebarOpen: true,
      isRightPanelOpen: true,
      railHidden: false,
      preset: "default" as const,
      activeModule: "translate",
    };
    expect(currentLayoutMode({ ...base, ...over })).toBe(expected);
  });
});

const { modules } = await gatherLayoutParts(features);
const rail = (kind: string | null, flags: Partial<Record<string, ModuleState>>, reviewEnabled: boolean) =>
  railModules(modules, kind, { flags, reviewEnabled }).map((m) => (m ? m.id : null));

describe("module rules", () => {
  const on: Partial<Record<string, ModuleState>> = {};
  it.each([
    ["grammar", "graph", on, "settings", false],
    ["grammar", "document", on, "grammar", false],
    ["cowriter", "cowriter", on, "translate", false],
    ["info", null, on, "info", false],
    ["grammar", "document", { grammar: "off" }, "cowriter", false],
    ["notes", "pdf", { notes: "off", cowriter: "on" }, "cowriter", false],
    ["notes", "cowriter", { notes: "off", translate: "off" }, "translate", true],
    ["grammar", "document", { grammar: "under_construction" }, "grammar", true],
    ["plagiarism", "document", { plagiarism: "off", aidetect: "on" }, "plagiarism", false],
    ["plagiarism", "document", { plagiarism: "off", aidetect: "off" }, "cowriter", false],
    // While notes are on, the comments open as the notes panel's tab.
    ["comments", "document", { notes: "on" }, "notes", false],
    ["comments", "document", { notes: "under_construction" }, "comments", false],
    ["comments", "document", { notes: "on", comments: "under_construction" }, "notes", false],
    ["comments", "document", { notes: "on", comments: "off" }, "cowriter", false],
    ["comments", "pdf", { notes: "on" }, "notes", false],
  ] as const)("active %s on surface %s with flags %j shows %s (placeholder %s)", (active, kind, flags, id, placeholder) => {
    expect(shownModule(modules, active, kind, flags, true)).toEqual({ id, placeholder });
  });

  it("uses paraphrase as the assistant page's default on a brand that is not bilingual", () => {
    expect(shownModule(modules, "cowriter", "cowriter", {}, false).id).toBe("paraphrase");
  });

  it("offers on a graph page only the assistant, graph settings, notes and tags", () => {
    expect(rail("graph", {}, true).filter(Boolean)).toEqual(["settings", "notes", "tags", "cowriter"]);
  });

  it("drops comments while notes are on, review without its switch, and modules that are off", () => {
    const shown = rail("document", { notes: "on", grammar: "off" }, false);
    expect(shown).not.toContain("comments");
    expect(shown).not.toContain("review");
    expect(shown).not.toContain("grammar");
    expect(rail("document", { notes: "off" }, true)).toEqual(expect.arrayContaining(["comments", "review"]));
  });

  it("orders the rail as the writing tools, a divider, then the document's own tools", () => {
    expect(rail("document", {}, true)).toEqual([
      "translate", "paraphrase", "grammar", "citations", "comments", "plagiarism", "templates", "notes", "tags",
      null, "review", "authorship", "inspector", "cowriter",
    ]);
    expect(rail(null, {}, true)).toEqual(["translate", "paraphrase", "notes", "tags", null, "info", "cowriter"]);
    expect(rail("assistant", {}, true)).toEqual(["translate", "paraphrase", "notes", "tags", null, "cowriter"]);
  });

  it("reads the fifteen tool flags the modules name, and none for review", () => {
    expect(toolFlagKeys(modules).sort()).toEqual(
      ["authorship", "citations", "comments", "cowriter", "grammar", "info", "inspector", "notes", "paraphrase", "plagiarism", "research", "settings", "tags", "templates", "translate"],
    );
  });
});

describe("idle start", () => {
  it("uses the idle callback with a 2000 ms limit, else a 300 ms timer", () => {
    const requestIdleCallback = vi.fn(() => 7);
    const cancelIdleCallback = vi.fn();
    const work = vi.fn();
    const stop = whenIdle(work, { requestIdleCallback, cancelIdleCallback, setTimeout, clearTimeout } as never);
    expect(requestIdleCallback).toHaveBeenCalledWith(expect.any(Function), { timeout: 2000 });
    stop();
    expect(cancelIdleCallback).toHaveBeenCalledWith(7);

    vi.useFakeTimers();
    whenIdle(work, { setTimeout, clearTimeout } as never);
    vi.advanceTimersByTime(299);
    expect(work).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(work).toHaveBeenCalledTimes(1);
    vi.useRealTimers();
  });
});
