import { beforeEach, describe, expect, it, vi } from "vitest";
import { PREVIOUS_BUILD_RECORD } from "./fixtures/storedPreferences.ts";

// Each case loads modules afresh; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });

// Each test loads every store that declares preferences afresh, the way a page load does.
async function load(stored?: string | Record<string, unknown>) {
  vi.resetModules();
  localStorage.clear();
  if (stored !== undefined) localStorage.setItem("kestro-ui", typeof stored === "string" ? stored : JSON.stringify(stored));
  const [ui, look, hotkeys, layers] = await Promise.all([
    import("../ui/uiStore.ts"),
    import("../ui/interfaceStore.ts"),
    import("../ui/hotkeyStore.ts"),
    import("../ui/highlightLayerStore.ts"),
  ]);
  return {
    ui: ui.uiStore,
    look: look.interfaceStore,
    hotkeys: hotkeys.hotkeyStore,
    setHotkey: hotkeys.setHotkey,
    layers: layers.highlightLayerStore,
    setHighlightLayer: layers.setHighlightLayer,
  };
}

function stored() {
  return JSON.parse(localStorage.getItem("kestro-ui") ?? "null") as { state: Record<string, unknown>; version: number };
}

beforeEach(() => {
  document.cookie = "kestro_theme=; Max-Age=0; Path=/";
  delete window.__kestroThemeHandoff;
});

describe("a writer's stored preferences", () => {
  it("load unchanged from what the previous build wrote, and keep every field through later writes", async () => {
    const previous = JSON.parse(PREVIOUS_BUILD_RECORD) as { state: Record<string, unknown>; version: number };
    const s = await load(PREVIOUS_BUILD_RECORD);
    const was = previous.state;
    expect(s.ui.getState()).toMatchObject({
      rightPanelWidth: was.rightPanelWidth,
      railHidden: was.railHidden,
      rightPanelWidthPreset: was.rightPanelWidthPreset,
      panelSide: was.panelSide,
      engagedModules: was.engagedModules,
    });
    expect(s.look.getState()).toMatchObject({
      theme: was.theme,
      locale: was.locale,
      interfaceFont: was.interfaceFont,
      textFont: was.textFont,
      monoFont: was.monoFont,
      uiScale: was.uiScale,
      pdfTheme: was.pdfTheme,
    });
    expect(s.hotkeys.getState().hotkeys).toEqual(was.hotkeys);
    expect(s.layers.getState().highlightLayers).toEqual(was.highlightLayers);

    // Loading writes nothing; a change writes the record with every other field as it was,
    // those of features not built yet (autocomplete off, translator, tiers) included.
    expect(localStorage.getItem("kestro-ui")).toBe(PREVIOUS_BUILD_RECORD);
    s.ui.getState().setRailHidden(false);
    s.ui.getState().setRailHidden(true);
    expect(stored()).toEqual(previous);
    s.look.getState().setUiScale("lg");
    expect(stored()).toEqual({ ...previous, state: { ...was, uiScale: "lg" } });
  });

  it.each([
    [
      "version 0 with a dark PDF theme",
      { state: { pdfTheme: "dark", uiScale: "lg" }, version: 0 },
      { pdfTheme: "auto", uiScale: "lg" },
    ],
    ["version 1 keeps a dark PDF theme", { state: { pdfTheme: "dark" }, version: 1 }, { pdfTheme: "dark" }],
    [
      "damaged fields fall back one by one",
      {
        state: { railHidden: "yes", rightPanelWidthPreset: "wide", panelSide: "top", rightPanelWidth: "300", locale: "de", theme: "neon", uiScale: "md" },
        version: 1,
      },
      { railHidden: false, rightPanelWidthPreset: "default", panelSide: "right", rightPanelWidth: null, locale: "en", theme: "system", uiScale: "md" },
    ],
    [
      "valid fields survive",
      { state: { panelSide: "left", rightPanelWidth: 512, locale: "uk", railHidden: true, engagedModules: ["grammar", 3, "grammar"] }, version: 1 },
      { panelSide: "left", rightPanelWidth: 512, locale: "uk", railHidden: true, engagedModules: ["grammar"] },
    ],
    ["a record that is not JSON", "{state:", { railHidden: false, theme: "system" }],
  ])("loads %s", async (_name, record, expected) => {
    const s = await load(record);
    expect({ ...s.ui.getState(), ...s.look.getState() }).toMatchObject(expected);
  });

  it("lays a stored hotkey table and highlight layers over the defaults, keeping actions this build does not know", async () => {
    const s = await load({ state: { hotkeys: { save: "Mod+Alt+S", later: "Mod+Q", broken: 7 }, highlightLayers: { grammar: false, glow: false } }, version: 1 });
    const { hotkeys } = s.hotkeys.getState();
    expect([hotkeys.save, hotkeys.treatAsMyLanguage, hotkeys.later, "broken" in hotkeys]).toEqual(["Mod+Alt+S", "Mod+Shift+1", "Mod+Q", false]);
    expect(s.layers.getState().highlightLayers).toEqual({ translate: true, grammar: false, style: true, scan: true, citation: true });
  });

  it.each([
    ["a marketing hand-off", () => (window.__kestroThemeHandoff = "dark"), "light", "dark"],
    ["the theme cookie", () => (document.cookie = "kestro_theme=light; Path=/"), "dark", "light"],
    ["nothing", () => {}, "dark", "dark"],
  ])("lets %s win over the stored theme", async (_name, arrange, storedTheme, expected) => {
    arrange();
    const s = await load({ state: { theme: storedTheme }, version: 1 });
    expect(s.look.getState().theme).toBe(expected);
  });

  it("writes only when a preference changes, never for the panels opening or closing", async () => {
    const s = await load();
    s.look.getState().setTheme("light");
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    s.ui.getState().setSidebarOpen(false);
    s.ui.getState().setRightPanelOpen(false);
    s.look.getState().setTheme("light");
    expect(setItem).not.toHaveBeenCalled();
    s.ui.getState().setRightPanelWidth(420);
    s.setHotkey("save", "Mod+Alt+S");
    s.setHighlightLayer("scan", false);
    expect(setItem).toHaveBeenCalledTimes(3);
    setItem.mockRestore();
    const second = await load(localStorage.getItem("kestro-ui")!);
    expect([second.ui.getState().rightPanelWidth, second.hotkeys.getState().hotkeys.save, second.layers.getState().highlightLayers.scan]).toEqual([420, "Mod+Alt+S", false]);
  });

  it("keeps working in memory when storage refuses writes", async () => {
    const s = await load();
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    s.ui.getState().setPanelSide("left");
    expect(s.ui.getState().panelSide).toBe("left");
    setItem.mockRestore();
  });
});
