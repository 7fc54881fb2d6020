import { describe, expect, it, vi } from "vitest";

// Each case loads modules afresh; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });

// Each test loads the stores afresh, the way a page load does.
async function load(stored?: Record<string, unknown>) {
  vi.resetModules();
  localStorage.clear();
  for (const [key, value] of Object.entries(stored ?? {})) localStorage.setItem(key, JSON.stringify(value));
  const ui = await import("./uiStore.ts");
  const active = await import("./activeModuleStore.ts");
  const layers = await import("./highlightLayerStore.ts");
  return { ui: ui.uiStore, active: active.activeModuleStore, layers: layers.highlightLayerStore };
}

describe("panels", () => {
  it("closes the sidebar on entering compact mode and restores it on leaving", async () => {
    const { ui } = await load();
    const s = () => ui.getState();
    s().setSidebarCompactMode(true);
    expect([s().isSidebarOpen, s().sidebarDesktopOpen]).toEqual([false, true]);
    s().setSidebarOpen(true);
    s().setSidebarCompactMode(false);
    expect(s().isSidebarOpen).toBe(true);
    s().setSidebarOpen(false);
    s().setSidebarCompactMode(true);
    s().setSidebarCompactMode(false);
    expect(s().isSidebarOpen).toBe(false);
  });

  it("opens one compact panel at a time", async () => {
    const { ui } = await load();
    const s = () => ui.getState();
    s().setSidebarCompactMode(true);
    s().setRightPanelCompactMode(true);
    s().setSidebarOpen(true);
    s().setRightPanelOpen(true);
    expect([s().isSidebarOpen, s().isRightPanelOpen]).toEqual([false, true]);
    s().toggleSidebar();
    expect([s().isSidebarOpen, s().isRightPanelOpen]).toEqual([true, false]);
  });

  it("opens a module in the right panel: remembers it, switches its layer on and marks it engaged", async () => {
    const { ui, active, layers } = await load({ "kestro-ui": { state: { highlightLayers: { style: false } }, version: 1 } });
    const { registerModules } = await import("../features/moduleRegistry.ts");
    registerModules([{ id: "paraphrase", titleKey: "module.paraphrase", icon: () => null, highlightLayer: "style", surfaces: ["document"], rail: { group: "tools", order: 1 } }]);
    const s = () => ui.getState();
    s().setRightPanelOpen(false);
    s().setRightPanel("paraphrase");
    s().setRightPanel("paraphrase");
    expect(active.getState().activeId).toBe("paraphrase");
    expect([s().isRightPanelOpen, s().rightPanelDesktopOpen, layers.getState().highlightLayers.style]).toEqual([true, true, true]);
    expect(s().engagedModules).toEqual(["paraphrase"]);
    s().setRightPanel(null);
    expect([s().isRightPanelOpen, s().rightPanelDesktopOpen]).toEqual([false, false]);
  });

  it.each([
    ["focus", { isSidebarOpen: false, isRightPanelOpen: false, railHidden: true }],
    ["centered", { isSidebarOpen: false, isRightPanelOpen: false, railHidden: false }],
    ["split-cowriter", { isSidebarOpen: false, railHidden: false, rightPanelWidthPreset: "half" }],
    ["anything else", { isSidebarOpen: true, isRightPanelOpen: true, railHidden: false, rightPanelWidthPreset: "default" }],
  ])("layout mode %s", async (mode, expected) => {
    const { ui } = await load();
    ui.getState().applyLayoutMode("focus");
    ui.getState().applyLayoutMode(mode);
    expect(ui.getState()).toMatchObject({ ...expected, sidebarDesktopOpen: expected.isSidebarOpen });
  });

  it("forgets a stored panel width when the width preset changes", async () => {
    const { ui } = await load();
    const s = () => ui.getState();
    s().setRightPanelWidth(700);
    s().setRightPanelWidthPreset("default");
    expect(s().rightPanelWidth).toBe(700);
    s().applyLayoutMode("split-cowriter");
    expect([s().rightPanelWidthPreset, s().rightPanelWidth]).toEqual(["half", null]);
    s().setRightPanelWidth(900);
    s().setRightPanelWidthPreset("default");
    expect(s().rightPanelWidth).toBeNull();
  });

  it("toggles zen mode in and out", async () => {
    const { ui } = await load();
    const s = () => ui.getState();
    s().toggleZenMode();
    expect([s().isSidebarOpen, s().isRightPanelOpen, s().railHidden]).toEqual([false, false, true]);
    s().toggleZenMode();
    expect([s().isSidebarOpen, s().isRightPanelOpen, s().railHidden, s().rightPanelDesktopOpen]).toEqual([
      true,
      true,
      false,
      true,
    ]);
  });
});

describe("surfaces", () => {
  it("releases the active surface only when every field matches", async () => {
    const { ui } = await load();
    const s = () => ui.getState();
    s().setActiveSurface({ kind: "document", documentId: "d1" });
    s().releaseActiveSurface({ kind: "document", documentId: "d2" });
    s().releaseActiveSurface({ kind: "pdf", sourceId: "d1" });
    expect(s().activeSurface).toEqual({ kind: "document", documentId: "d1" });
    s().releaseActiveSurface({ kind: "document", documentId: "d1" });
    expect(s().activeSurface).toBeNull();
  });
});

describe("active right-panel module", () => {
  it.each([
    [{ state: { activeId: "aidetect" }, version: 1 }, "plagiarism"],
    [{ state: { activeId: "glossary" }, version: 0 }, "translate"],
    [{ state: { activeId: "grammar" }, version: 1 }, "grammar"],
    [{ state: {}, version: 1 }, "cowriter"],
  ])("stored %j opens %s", async (stored, expected) => {
    const { active } = await load({ "kestro-active-module": stored });
    expect(active.getState().activeId).toBe(expected);
  });
});
