import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The first render loads the whole layout; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });
import { activeModuleStore } from "../../core/ui/activeModuleStore.ts";
import { useDialogMounted } from "../../core/ui/dialogs.ts";
import { interfaceStore } from "../../core/ui/interfaceStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { closeSettingsModal, feedbackDialog, settingsDialog } from "../../account/index.ts";
import { commandPalette } from "../../core/ui/commandPalette.ts";
import type { LayoutFlags } from "./layoutFlags.ts";

const flags: LayoutFlags = {
  pages: { layout_popover: "off", search_surface: "off", vocabulary: "off" },
  tools: {},
  reviewEnabled: true,
  draftsEnabled: true,
  referralEnabled: false,
  betaInviteEnabled: false,
};
vi.mock("./layoutFlags.ts", () => ({ useLayoutFlags: () => flags }));
vi.mock("../../core/flags/hooks.ts", () => ({
  useRuntimeConfig: () => ({ referralEnabled: false, betaInviteEnabled: false }),
  // The grammar checker mounted with the layout waits for the flags, which never come here.
  useModuleFlagsLoaded: () => false,
  useModuleFlags: () => ({}),
  useRuntimeConfigLoaded: () => false,
  useToolState: () => "on",
  useToolFlags: () => ({ flags: {}, settled: true }),
}));
vi.mock("../../core/flags/sessionLink.ts", () => ({ signOutCompletely: vi.fn() }));

const { AppLayout } = await import("./AppLayout.tsx");
const layouts = await import("./featureLayouts.ts");
const parts = await layouts.loadFeatureLayouts();
// The layout as it stood before the palette and the feedback panel were built.
const { features } = await import("../features.ts");
const partsWithoutPaletteAndFeedback = await layouts.gatherLayoutParts(features.filter((f) => f.id !== "widgets" && f.id !== "feedback"));

class NoResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}

function setWidth(px: number) {
  Object.defineProperty(window, "innerWidth", { configurable: true, value: px });
  window.dispatchEvent(new Event("resize"));
}

function renderLayout(path = "/documents", layoutParts = parts) {
  // The features' layout parts read the query cache, as under the app's root.
  return render(
    <QueryClientProvider client={new QueryClient()}>
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route element={<AppLayout parts={layoutParts} />}>
            <Route path="*" element={<p>page body</p>} />
          </Route>
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  vi.stubGlobal("ResizeObserver", NoResizeObserver);
  setWidth(1600);
  flags.tools = {};
  act(() => {
    uiStore.setState({
      isSidebarOpen: true,
      isRightPanelOpen: false,
      isSidebarCompactMode: false,
      isRightPanelCompactMode: false,
      sidebarDesktopOpen: true,
      rightPanelDesktopOpen: false,
      railHidden: false,
      rightPanelWidth: null,
      rightPanelWidthPreset: "default",
      panelSide: "right",
      activeSurface: { kind: "document", documentId: "d1" },
    });
    commandPalette.close();
    feedbackDialog.close();
    activeModuleStore.setState({ activeId: "cowriter" });
  });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const rail = () => screen.getByRole("navigation", { name: "Tools" });

describe("right panel", () => {
  it("opens and closes through the store and the rail, showing a panel that is not built yet", async () => {
    renderLayout();
    expect(screen.getByText("page body").closest("main")?.id).toBe("main-content");
    act(() => uiStore.getState().setRightPanel("notes"));
    expect(screen.getByRole("heading", { name: "Notes" })).toBeTruthy();
    expect(await screen.findByText("Notes is not built yet")).toBeTruthy();
    fireEvent.click(within(rail()).getByRole("button", { name: "Notes" }));
    expect(uiStore.getState().isRightPanelOpen).toBe(false);
    expect(screen.queryByRole("heading", { name: "Notes" })).toBeNull();
  });

  it("on a graph page offers only its modules and shows graph settings for a module it does not allow", () => {
    act(() => uiStore.getState().setActiveSurface({ kind: "graph" }));
    renderLayout("/graph");
    const names = within(rail())
      .getAllByRole("button")
      .map((b) => b.getAttribute("aria-label"));
    expect(names).toEqual(["Show tools panel", "Settings", "Notes", "Tags", "Razudeva"]);
    act(() => uiStore.getState().setRightPanel("grammar"));
    expect(screen.getByRole("heading", { name: "Settings" })).toBeTruthy();
  });

  it("shows the under-construction placeholder for a module that is not on", () => {
    flags.tools = { grammar: "under_construction" };
    renderLayout();
    act(() => uiStore.getState().setRightPanel("grammar"));
    expect(screen.getByText("Under construction")).toBeTruthy();
  });

  it("resizes an overlay panel from the keyboard and stores each change", () => {
    setWidth(800);
    renderLayout();
    act(() => uiStore.getState().setRightPanel("translate"));
    expect(uiStore.getState().isRightPanelCompactMode).toBe(true);
    const handle = screen.getByRole("separator", { name: "Resize tools panel" });
    expect(handle.getAttribute("aria-valuenow")).toBe("600");
    fireEvent.keyDown(handle, { key: "ArrowLeft" });
    expect(uiStore.getState().rightPanelWidth).toBe(624);
    fireEvent.keyDown(handle, { key: "End" });
    expect(uiStore.getState().rightPanelWidth).toBe(432);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(uiStore.getState().isRightPanelOpen).toBe(false);
  });
});

describe("responsive sidebar", () => {
  it("becomes a drawer at 1180 px, closes on Escape, and docks again above", () => {
    renderLayout();
    act(() => setWidth(1180));
    expect(uiStore.getState().isSidebarCompactMode).toBe(true);
    act(() => uiStore.getState().setSidebarOpen(true));
    expect(screen.getByRole("dialog", { name: "Navigation" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => setWidth(1181));
    expect([uiStore.getState().isSidebarCompactMode, uiStore.getState().isSidebarOpen]).toEqual([false, true]);
  });
});

/** Stand-ins for dialogs that are built: each declares itself mounted. */
function BuiltDialogs() {
  useDialogMounted(commandPalette);
  useDialogMounted(feedbackDialog);
  useDialogMounted(settingsDialog);
  return null;
}

function pressPaletteAndBugChord() {
  fireEvent.keyDown(window, { key: "k", code: "KeyK", ctrlKey: true });
  fireEvent.keyDown(document.body, { key: "?", code: "Slash", shiftKey: true });
  fireEvent.keyDown(document.body, { key: "b", code: "KeyB" });
}

describe("global shortcuts", () => {
  it("opens the palette with its hotkey and the bug report with ? then b outside text fields", () => {
    renderLayout();
    render(<BuiltDialogs />);
    fireEvent.keyDown(window, { key: "k", code: "KeyK", ctrlKey: true });
    expect(commandPalette.store.getState()).toMatchObject({ open: true, props: { mode: "commands" } });

    const input = document.body.appendChild(document.createElement("input"));
    fireEvent.keyDown(input, { key: "?", code: "Slash", shiftKey: true });
    fireEvent.keyDown(input, { key: "b", code: "KeyB" });
    expect(feedbackDialog.store.getState().open).toBe(false);
    input.remove();

    fireEvent.keyDown(document.body, { key: "?", code: "Slash", shiftKey: true });
    fireEvent.keyDown(document.body, { key: "b", code: "KeyB" });
    expect(feedbackDialog.store.getState()).toMatchObject({ open: true, props: { mode: "bug" } });

    fireEvent.keyDown(window, { key: ",", code: "Comma", ctrlKey: true });
    expect(settingsDialog.store.getState()).toMatchObject({ open: true, props: { section: "general" } });
    act(() => closeSettingsModal());
    expect(settingsDialog.store.getState().open).toBe(false);
  });
});

describe("controls whose dialog is not built", () => {
  it("leave their flags alone, and are shown disabled with what is missing", async () => {
    renderLayout("/documents", partsWithoutPaletteAndFeedback);
    pressPaletteAndBugChord();
    expect([commandPalette.store.getState().open, feedbackDialog.store.getState().open]).toEqual([false, false]);

    const commands = screen.getByRole("button", { name: "Commands" });
    expect(commands.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(commands);
    expect(commandPalette.store.getState().open).toBe(false);
    fireEvent.focus(commands);
    expect((await screen.findByRole("tooltip")).textContent).toBe("Commands: not built yet");

    const trigger = screen.getByRole("button", { name: "Account" });
    trigger.focus();
    fireEvent.keyDown(trigger, { key: "Enter" });
    // Settings is built: the account's layout mounts its dialog, so the item is live.
    const settings = await screen.findByRole("menuitem", { name: /Settings/ });
    expect(settings.getAttribute("aria-disabled")).toBeNull();
  });

  it("come alive once their dialog is mounted", () => {
    renderLayout();
    render(<BuiltDialogs />);
    expect(screen.getByRole("button", { name: "Commands" }).getAttribute("aria-disabled")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Commands" }));
    expect(commandPalette.store.getState().open).toBe(true);
  });
});

describe("account menu", () => {
  it("cycles the theme with the arrow keys and advances it with Enter, keeping the menu open", async () => {
    act(() => interfaceStore.getState().setTheme("light"));
    renderLayout();
    const trigger = screen.getByRole("button", { name: "Account" });
    trigger.focus();
    fireEvent.keyDown(trigger, { key: "Enter" });
    const item = await screen.findByRole("menuitem", { name: "Theme: Light" });
    fireEvent.keyDown(item, { key: "ArrowRight" });
    expect(interfaceStore.getState().theme).toBe("dark");
    fireEvent.keyDown(item, { key: "ArrowLeft" });
    fireEvent.keyDown(item, { key: "ArrowLeft" });
    expect(interfaceStore.getState().theme).toBe("system");
    fireEvent.keyDown(item, { key: "Enter" });
    expect(interfaceStore.getState().theme).toBe("light");
    expect(screen.getByRole("menu")).toBeTruthy();
  });
});

describe("layout popover", () => {
  it("opens 300 ms after the pointer rests on the sidebar toggle, closes 160 ms after it leaves, and applies a mode", () => {
    flags.pages = { ...flags.pages, layout_popover: "on" };
    act(() => uiStore.getState().setRightPanelOpen(true));
    renderLayout();
    vi.useFakeTimers();
    try {
      const toggle = screen.getByRole("button", { name: "Collapse sidebar" }).parentElement!;
      fireEvent.pointerEnter(toggle);
      act(() => vi.advanceTimersByTime(299));
      expect(screen.queryByRole("dialog", { name: "Layout" })).toBeNull();
      act(() => vi.advanceTimersByTime(1));
      const popover = screen.getByRole("dialog", { name: "Layout" });
      expect(within(popover).getByRole("button", { name: /Default/ }).getAttribute("aria-pressed")).toBe("true");
      fireEvent.pointerLeave(toggle);
      act(() => vi.advanceTimersByTime(159));
      expect(screen.queryByRole("dialog", { name: "Layout" })).not.toBeNull();
      act(() => vi.advanceTimersByTime(1));
      expect(screen.queryByRole("dialog", { name: "Layout" })).toBeNull();

      fireEvent.pointerEnter(toggle);
      act(() => vi.advanceTimersByTime(300));
      fireEvent.click(within(screen.getByRole("dialog", { name: "Layout" })).getByRole("button", { name: /Focus/ }));
      expect(uiStore.getState()).toMatchObject({ isSidebarOpen: false, isRightPanelOpen: false, railHidden: true });
    } finally {
      vi.useRealTimers();
      flags.pages = { ...flags.pages, layout_popover: "off" };
    }
  });
});
