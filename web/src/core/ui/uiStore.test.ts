import { beforeEach, describe, expect, it, vi } from "vitest";

// Each case loads modules afresh; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });

vi.mock("../analytics/analytics.ts", () => ({ trackEvent: vi.fn() }));

// Each test loads the stores afresh, the way a page load does.
async function load(stored?: Record<string, unknown>) {
  vi.resetModules();
  localStorage.clear();
  for (const [key, value] of Object.entries(stored ?? {})) localStorage.setItem(key, JSON.stringify(value));
  const ui = await import("./uiStore.ts");
  const active = await import("./activeModuleStore.ts");
  return { ui: ui.uiStore, active: active.activeModuleStore, module: ui };
}

function storedUi() {
  return JSON.parse(localStorage.getItem("kestro-ui") ?? "null") as { state: Record<string, unknown>; version: number };
}

beforeEach(() => {
  document.cookie = "kestro_theme=; Max-Age=0; Path=/";
  delete window.__kestroThemeHandoff;
});

describe("stored interface state", () => {
  it("keeps autocomplete switched off across a reload", async () => {
    const first = await load();
    first.ui.getState().setAutocompleteEnabled(false);
    expect(storedUi().state.autocompleteEnabled).toBe(false);
    const stored = { "kestro-ui": storedUi() };
    const second = await load(stored);
    expect(second.ui.getState().autocompleteEnabled).toBe(false);
  });

  it("stores exactly the listed fields, as {state, version}", async () => {
    const { ui, module } = await load();
    ui.getState().setTheme("dark");
    const stored = storedUi();
    expect(stored.version).toBe(1);
    expect(Object.keys(stored.state).sort()).toEqual([...module.persistedFields].sort());
  });

  it("writes nothing when a modal opens or a toast is added", async () => {
    const { ui } = await load();
    ui.getState().setTheme("light");
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    ui.getState().openSettingsModal("hotkeys");
    ui.getState().openCommandPalette();
    ui.getState().addNotification({ type: "success", title: "Saved" });
    ui.getState().setSidebarOpen(false);
    expect(setItem).not.toHaveBeenCalled();
    ui.getState().setRightPanelWidth(420);
    expect(setItem).toHaveBeenCalledTimes(1);
    setItem.mockRestore();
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
        state: {
          railHidden: "yes",
          rightPanelWidthPreset: "wide",
          commentThreadSort: "random",
          commentThreadFilters: { open: false, resolved: "no" },
          panelSide: "top",
          rightPanelWidth: "300",
          selectedAiTier: "genius",
          paraphraseDefaultMode: "pirate",
          translatorShiftHoverEnabled: null,
          locale: "de",
          theme: "neon",
        },
        version: 1,
      },
      {
        railHidden: false,
        rightPanelWidthPreset: "default",
        commentThreadSort: "document",
        commentThreadFilters: { open: false, resolved: true, orphaned: true },
        panelSide: "right",
        rightPanelWidth: null,
        selectedAiTier: null,
        paraphraseDefaultMode: "standard",
        translatorShiftHoverEnabled: true,
        locale: "en",
        theme: "system",
      },
    ],
    [
      "valid fields survive",
      {
        state: { panelSide: "left", rightPanelWidth: 512, selectedAiTier: "smart", locale: "uk", railHidden: true },
        version: 1,
      },
      { panelSide: "left", rightPanelWidth: 512, selectedAiTier: "smart", locale: "uk", railHidden: true },
    ],
  ])("loads %s", async (_name, stored, expected) => {
    const { ui } = await load({ "kestro-ui": stored });
    expect(ui.getState()).toMatchObject(expected);
  });

  it("lays a stored hotkey table and highlight layers over the defaults", async () => {
    const { ui } = await load({
      "kestro-ui": { state: { hotkeys: { save: "Mod+Alt+S", gone: "Mod+Q" }, highlightLayers: { grammar: false } }, version: 1 },
    });
    const { hotkeys, highlightLayers } = ui.getState();
    expect(hotkeys.save).toBe("Mod+Alt+S");
    expect(hotkeys.treatAsMyLanguage).toBe("Mod+Shift+1");
    expect("gone" in hotkeys).toBe(false);
    expect(highlightLayers).toEqual({ translate: true, grammar: false, style: true, scan: true, citation: true });
  });

  it.each([
    ["a marketing hand-off", () => (window.__kestroThemeHandoff = "dark"), "dark"],
    ["the theme cookie", () => (document.cookie = "kestro_theme=light; Path=/"), "light"],
    ["nothing", () => {}, "system"],
  ])("lets %s win over the stored theme", async (_name, arrange, expected) => {
    arrange();
    const { ui } = await load({ "kestro-ui": { state: { theme: expected === "system" ? "system" : "neither" }, version: 1 } });
    expect(ui.getState().theme).toBe(expected);
  });
});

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
    const { ui, active } = await load({ "kestro-ui": { state: { highlightLayers: { style: false } }, version: 1 } });
    const { registerModules } = await import("../features/moduleRegistry.ts");
    registerModules([{ id: "paraphrase", titleKey: "module.paraphrase", icon: () => null, highlightLayer: "style", surfaces: ["document"], rail: { group: "tools", order: 1 } }]);
    const s = () => ui.getState();
    s().setRightPanelOpen(false);
    s().setRightPanel("paraphrase");
    s().setRightPanel("paraphrase");
    expect(active.getState().activeId).toBe("paraphrase");
    expect([s().isRightPanelOpen, s().rightPanelDesktopOpen, s().highlightLayers.style]).toEqual([true, true, true]);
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

describe("modals and surfaces", () => {
  it("opens the settings modal on a known section only, and takes focus from a field", async () => {
    const { ui } = await load();
    const input = document.body.appendChild(document.createElement("input"));
    input.focus();
    ui.getState().openSettingsModal("unknown");
    expect([ui.getState().isSettingsModalOpen, ui.getState().settingsModalTab]).toEqual([true, "general"]);
    expect(document.activeElement).toBe(document.body);
    ui.getState().setCreatedApiKeySecret("sk_once");
    ui.getState().closeSettingsModal();
    expect(ui.getState().createdApiKeySecret).toBeNull();
    input.remove();
  });

  it("opens the upgrade modal with its context and reports it", async () => {
    const { ui } = await load();
    const { trackEvent } = await import("../analytics/analytics.ts");
    ui.getState().openUpgradeModal("tier_native", { feature: "cowriter.native", minPlan: "pro" });
    expect(ui.getState()).toMatchObject({
      isUpgradeModalOpen: true,
      upgradeContext: "tier_native",
      upgradeFeature: "cowriter.native",
      upgradeMinPlan: "pro",
    });
    expect(trackEvent).toHaveBeenCalledWith("upgrade.modal_shown", {
      context: "tier_native",
      feature: "cowriter.native",
      min_plan: "pro",
    });
  });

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

  it("asks for the draft wizard for the open document and clears only its own request", async () => {
    const { ui } = await load();
    const s = () => ui.getState();
    s().setActiveSurface({ kind: "document", documentId: "d1" });
    s().requestDraftWizard();
    s().clearDraftWizardRequest("d2");
    expect([s().draftWizardRequested, s().draftWizardDocumentId]).toEqual([true, "d1"]);
    s().clearDraftWizardRequest("d1");
    expect([s().draftWizardRequested, s().draftWizardDocumentId]).toEqual([false, null]);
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
