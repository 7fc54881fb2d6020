// Interface preferences and shell state, persisted under "kestro-ui" as
// {state, version}. Only the fields in `persistedFields` are stored; everything else
// starts from its default at every load. Toasts live here too (`addNotification`).
import { create } from "zustand";
import { persist } from "zustand/middleware";
import {
  bootTheme,
  initialTheme,
  isThemeMode,
  type InterfaceFont,
  type MonoFont,
  type PdfTheme,
  type TextFont,
  type ThemeMode,
  type UiScale,
} from "../brand/theme.ts";
import {
  browserInterfaceLanguage,
  isInterfaceLanguage,
  navigatorLanguages,
  normalizeInterfaceLanguage,
  type InterfaceLanguage,
} from "../i18n/languages.ts";
import { trackEvent } from "../analytics/analytics.ts";
import { setInterfaceLanguage } from "../i18n/t.ts";
import type { HighlightLayer } from "../features/defineModule.ts";
import { registeredModule } from "../features/moduleRegistry.ts";
import { activeModuleStore } from "./activeModuleStore.ts";
import { defaultHotkeys, type HotkeyActionId } from "./hotkeys.ts";
import { localJsonStorage } from "./persistStorage.ts";
import { createToastQueue, type Toast, type ToastInput } from "./toastQueue.ts";

export type PanelSide = "right" | "left";
export type RightPanelWidthPreset = "default" | "half";
export type CommentThreadSort = "document" | "newest" | "oldest" | "active";
export interface CommentThreadFilters {
  open: boolean;
  resolved: boolean;
  orphaned: boolean;
}
export type { HighlightLayer };
export type HighlightLayers = Record<HighlightLayer, boolean>;
export type AiTier = "fluent" | "smart" | "native";
export type ParaphraseMode = "standard" | "academic" | "formal" | "casual" | "concise" | "expand" | "humanize";
export type TranslatorReplaceBehavior = "manual" | "auto";
export type LayoutMode = "focus" | "centered" | "split-cowriter" | "standard";
export type SettingsSection =
  | "general"
  | "billing"
  | "usage"
  | "notifications"
  | "invite"
  | "interface"
  | "formatting"
  | "hotkeys"
  | "security"
  | "privacy"
  | "skills"
  | "memory"
  | "integrations";
export type UpgradeContext =
  | "quota_exceeded"
  | "tier_smart"
  | "tier_native"
  | "cowriter"
  | "plagiarism"
  | "templates"
  | "references"
  | "trial_expired"
  | "web_research"
  | "general";
export type CommandPaletteMode = "commands" | "documents";
export type FeedbackModalMode = "bug" | "support";

/** What the main area shows; two surfaces are the same when every field is equal. */
export type ActiveSurface =
  | { kind: "document"; documentId: string }
  | { kind: "pdf"; sourceId: string }
  | { kind: "graph" }
  | { kind: "search" }
  | { kind: "certificates" }
  | { kind: "assistant"; sessionId: string | null };

export interface PendingPdfTarget {
  sourceId: string;
  page?: number;
  quote?: string;
}

export const settingsSections: readonly SettingsSection[] = [
  "general",
  "billing",
  "usage",
  "notifications",
  "invite",
  "interface",
  "formatting",
  "hotkeys",
  "security",
  "privacy",
  "skills",
  "memory",
  "integrations",
];
const aiTiers: readonly AiTier[] = ["fluent", "smart", "native"];
const paraphraseModes: readonly ParaphraseMode[] = [
  "standard",
  "academic",
  "formal",
  "casual",
  "concise",
  "expand",
  "humanize",
];
const commentSorts: readonly CommentThreadSort[] = ["document", "newest", "oldest", "active"];

export const defaultHighlightLayers: HighlightLayers = {
  translate: true,
  grammar: true,
  style: true,
  scan: true,
  citation: true,
};
export const defaultCommentThreadFilters: CommentThreadFilters = { open: true, resolved: true, orphaned: true };

export interface UiPreferences {
  rightPanelWidth: number | null;
  railHidden: boolean;
  rightPanelWidthPreset: RightPanelWidthPreset;
  commentThreadSort: CommentThreadSort;
  commentThreadFilters: CommentThreadFilters;
  panelSide: PanelSide;
  engagedModules: string[];
  theme: ThemeMode;
  locale: InterfaceLanguage;
  interfaceFont: InterfaceFont;
  textFont: TextFont;
  monoFont: MonoFont;
  uiScale: UiScale;
  hotkeys: Record<HotkeyActionId, string>;
  translatorInlineEnabled: boolean;
  translatorInlineTooltipEnabled: boolean;
  translatorTypingTranslationEnabled: boolean;
  translatorNativeSentenceEnabled: boolean;
  translatorShiftHoverEnabled: boolean;
  translatorDoubleClickEnabled: boolean;
  translatorReplaceBehavior: TranslatorReplaceBehavior;
  /** Off means nothing typed is sent for completion, so the choice must survive a reload. */
  autocompleteEnabled: boolean;
  autocompleteCiteLibrary: boolean;
  highlightLayers: HighlightLayers;
  paraphraseDefaultMode: ParaphraseMode;
  pdfThumbnailsOpen: boolean;
  pdfTheme: PdfTheme;
  templatePreferredTier: Record<string, AiTier>;
  selectedAiTier: AiTier | null;
}

/** The explicit list of stored fields. */
export const persistedFields = [
  "rightPanelWidth",
  "railHidden",
  "rightPanelWidthPreset",
  "commentThreadSort",
  "commentThreadFilters",
  "panelSide",
  "engagedModules",
  "theme",
  "locale",
  "interfaceFont",
  "textFont",
  "monoFont",
  "uiScale",
  "hotkeys",
  "translatorInlineEnabled",
  "translatorInlineTooltipEnabled",
  "translatorTypingTranslationEnabled",
  "translatorNativeSentenceEnabled",
  "translatorShiftHoverEnabled",
  "translatorDoubleClickEnabled",
  "translatorReplaceBehavior",
  "autocompleteEnabled",
  "autocompleteCiteLibrary",
  "highlightLayers",
  "paraphraseDefaultMode",
  "pdfThumbnailsOpen",
  "pdfTheme",
  "templatePreferredTier",
  "selectedAiTier",
] as const satisfies readonly (keyof UiPreferences)[];

export interface UiShellState {
  isSidebarOpen: boolean;
  isRightPanelOpen: boolean;
  isSidebarCompactMode: boolean;
  isRightPanelCompactMode: boolean;
  sidebarDesktopOpen: boolean;
  rightPanelDesktopOpen: boolean;
  activeSurface: ActiveSurface | null;
  pendingPdfTarget: PendingPdfTarget | null;
  isCommandPaletteOpen: boolean;
  commandPaletteMode: CommandPaletteMode;
  isExportDialogOpen: boolean;
  isNewDocumentModalOpen: boolean;
  isShareModalOpen: boolean;
  isUpgradeModalOpen: boolean;
  isSettingsModalOpen: boolean;
  isFeedbackModalOpen: boolean;
  draftWizardRequested: boolean;
  draftWizardDocumentId: string | null;
  upgradeContext: UpgradeContext;
  upgradeFeature: string | null;
  upgradeMinPlan: string | null;
  feedbackModalMode: FeedbackModalMode;
  settingsModalTab: SettingsSection;
  shareDocumentId: string | null;
  createdApiKeySecret: string | null;
  notifications: Toast[];
}

export interface UiActions {
  toggleSidebar: () => void;
  setSidebarOpen: (open: boolean) => void;
  setSidebarCompactMode: (on: boolean) => void;
  toggleRightPanel: () => void;
  setRightPanelOpen: (open: boolean) => void;
  setRightPanelCompactMode: (on: boolean) => void;
  setRightPanelWidth: (px: number | null) => void;
  setRightPanel: (moduleId: string | null) => void;
  toggleZenMode: () => void;
  setRailHidden: (hidden: boolean) => void;
  setRightPanelWidthPreset: (preset: RightPanelWidthPreset) => void;
  setPanelSide: (side: PanelSide) => void;
  applyLayoutMode: (mode: string) => void;
  setCommentThreadSort: (sort: CommentThreadSort) => void;
  setCommentThreadFilter: (key: keyof CommentThreadFilters, on: boolean) => void;
  resetCommentThreadFilters: () => void;
  setActiveSurface: (surface: ActiveSurface | null) => void;
  releaseActiveSurface: (surface: ActiveSurface) => void;
  setPendingPdfTarget: (target: PendingPdfTarget | null) => void;
  openCommandPalette: (mode?: CommandPaletteMode) => void;
  closeCommandPalette: () => void;
  openExportDialog: () => void;
  closeExportDialog: () => void;
  openNewDocumentModal: () => void;
  closeNewDocumentModal: () => void;
  openShareModal: (documentId: string) => void;
  closeShareModal: () => void;
  openUpgradeModal: (context?: UpgradeContext, options?: { feature?: string; minPlan?: string }) => void;
  closeUpgradeModal: () => void;
  openFeedbackModal: (mode: FeedbackModalMode) => void;
  closeFeedbackModal: () => void;
  openSettingsModal: (section?: string) => void;
  closeSettingsModal: () => void;
  setSettingsModalTab: (section: string) => void;
  setCreatedApiKeySecret: (secret: string | null) => void;
  requestDraftWizard: (documentId?: string) => void;
  clearDraftWizardRequest: (documentId?: string) => void;
  setTheme: (theme: ThemeMode) => void;
  setUiLocale: (locale: string) => void;
  setInterfaceFont: (font: InterfaceFont) => void;
  setTextFont: (font: TextFont) => void;
  setMonoFont: (font: MonoFont) => void;
  setUiScale: (scale: UiScale) => void;
  setHotkey: (actionId: HotkeyActionId, hotkey: string) => void;
  setTranslatorInlineEnabled: (on: boolean) => void;
  setTranslatorInlineTooltipEnabled: (on: boolean) => void;
  setTranslatorTypingTranslationEnabled: (on: boolean) => void;
  setTranslatorNativeSentenceEnabled: (on: boolean) => void;
  setTranslatorShiftHoverEnabled: (on: boolean) => void;
  setTranslatorDoubleClickEnabled: (on: boolean) => void;
  setTranslatorReplaceBehavior: (behavior: TranslatorReplaceBehavior) => void;
  setAutocompleteEnabled: (on: boolean) => void;
  setAutocompleteCiteLibrary: (on: boolean) => void;
  setHighlightLayer: (layer: HighlightLayer, on: boolean) => void;
  setParaphraseDefaultMode: (mode: ParaphraseMode) => void;
  setPdfThumbnailsOpen: (open: boolean) => void;
  setPdfTheme: (theme: PdfTheme) => void;
  setTemplatePreferredTier: (templateId: string, tier: AiTier | null) => void;
  setAiTier: (tier: AiTier | null) => void;
  addNotification: (toast: ToastInput) => string | null;
  removeNotification: (id: string) => void;
  clearNotifications: () => void;
}

export type UiState = UiPreferences & UiShellState & UiActions;

export function defaultPreferences(): UiPreferences {
  return {
    rightPanelWidth: null,
    railHidden: false,
    rightPanelWidthPreset: "default",
    commentThreadSort: "document",
    commentThreadFilters: { ...defaultCommentThreadFilters },
    panelSide: "right",
    engagedModules: [],
    theme: initialTheme(),
    locale: browserInterfaceLanguage(navigatorLanguages()),
    interfaceFont: "inter",
    textFont: "system",
    monoFont: "jetbrains-mono",
    uiScale: "md",
    hotkeys: { ...defaultHotkeys },
    translatorInlineEnabled: true,
    translatorInlineTooltipEnabled: true,
    translatorTypingTranslationEnabled: true,
    translatorNativeSentenceEnabled: true,
    translatorShiftHoverEnabled: true,
    translatorDoubleClickEnabled: true,
    translatorReplaceBehavior: "manual",
    autocompleteEnabled: true,
    autocompleteCiteLibrary: true,
    highlightLayers: { ...defaultHighlightLayers },
    paraphraseDefaultMode: "standard",
    pdfThumbnailsOpen: false,
    pdfTheme: "auto",
    templatePreferredTier: {},
    selectedAiTier: null,
  };
}

export const UI_STORE_KEY = "kestro-ui";
export const UI_STORE_VERSION = 1;

type Stored = Partial<Record<keyof UiPreferences, unknown>>;

function asRecord(value: unknown): Record<string, unknown> {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** Stored state of an older version -> the current version's stored form. */
export function migrateUiState(persisted: unknown, version: number): Stored {
  const state: Stored = { ...asRecord(persisted) };
  if (version < 1 && state.pdfTheme === "dark") state.pdfTheme = "auto";
  return state;
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return typeof value === "string" && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

function bool(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

/**
 * Lays the stored state over the defaults, field by field, so a damaged or older
 * entry loses only the fields that are wrong: new hotkeys and layers get their
 * defaults, unknown values fall back.
 */
export function restorePreferences(stored: unknown, defaults: UiPreferences, theme: ThemeMode | null): UiPreferences {
  const s = asRecord(stored) as Stored;
  const hotkeys = { ...defaults.hotkeys };
  for (const [action, hotkey] of Object.entries(asRecord(s.hotkeys))) {
    if (action in hotkeys && typeof hotkey === "string") hotkeys[action as HotkeyActionId] = hotkey;
  }
  const layers = { ...defaults.highlightLayers };
  for (const [layer, on] of Object.entries(asRecord(s.highlightLayers))) {
    if (layer in layers && typeof on === "boolean") layers[layer as HighlightLayer] = on;
  }
  const filters = asRecord(s.commentThreadFilters);
  const tiers: Record<string, AiTier> = {};
  for (const [id, tier] of Object.entries(asRecord(s.templatePreferredTier))) {
    if ((aiTiers as readonly unknown[]).includes(tier)) tiers[id] = tier as AiTier;
  }
  const storedTheme = isThemeMode(s.theme) ? s.theme : defaults.theme;
  return {
    rightPanelWidth:
      typeof s.rightPanelWidth === "number" && Number.isFinite(s.rightPanelWidth) ? s.rightPanelWidth : null,
    railHidden: bool(s.railHidden, false),
    rightPanelWidthPreset: s.rightPanelWidthPreset === "half" ? "half" : "default",
    commentThreadSort: oneOf(s.commentThreadSort, commentSorts, "document"),
    commentThreadFilters: {
      open: bool(filters.open, true),
      resolved: bool(filters.resolved, true),
      orphaned: bool(filters.orphaned, true),
    },
    panelSide: s.panelSide === "left" ? "left" : "right",
    engagedModules: Array.isArray(s.engagedModules)
      ? [...new Set(s.engagedModules.filter((m): m is string => typeof m === "string"))]
      : [],
    // A theme the boot script painted with (marketing hand-off or cookie) wins over
    // the stored one, so the store agrees with the first frame.
    theme: theme && theme !== storedTheme ? theme : storedTheme,
    locale: isInterfaceLanguage(s.locale) ? s.locale : defaults.locale,
    interfaceFont: oneOf(s.interfaceFont, ["inter", "system"], defaults.interfaceFont),
    textFont: oneOf(s.textFont, ["system", "inter", "georgia"], defaults.textFont),
    monoFont: oneOf(s.monoFont, ["jetbrains-mono", "fira-code", "source-code-pro"], defaults.monoFont),
    uiScale: oneOf(s.uiScale, ["sm", "md", "lg"], defaults.uiScale),
    hotkeys,
    translatorInlineEnabled: bool(s.translatorInlineEnabled, true),
    translatorInlineTooltipEnabled: bool(s.translatorInlineTooltipEnabled, true),
    translatorTypingTranslationEnabled: bool(s.translatorTypingTranslationEnabled, true),
    translatorNativeSentenceEnabled: bool(s.translatorNativeSentenceEnabled, true),
    translatorShiftHoverEnabled: bool(s.translatorShiftHoverEnabled, true),
    translatorDoubleClickEnabled: bool(s.translatorDoubleClickEnabled, true),
    translatorReplaceBehavior: oneOf(s.translatorReplaceBehavior, ["manual", "auto"], "manual"),
    autocompleteEnabled: bool(s.autocompleteEnabled, true),
    autocompleteCiteLibrary: bool(s.autocompleteCiteLibrary, true),
    highlightLayers: layers,
    paraphraseDefaultMode: oneOf(s.paraphraseDefaultMode, paraphraseModes, "standard"),
    pdfThumbnailsOpen: bool(s.pdfThumbnailsOpen, false),
    pdfTheme: oneOf(s.pdfTheme, ["auto", "light", "dark"], "auto"),
    templatePreferredTier: tiers,
    selectedAiTier: (aiTiers as readonly unknown[]).includes(s.selectedAiTier) ? (s.selectedAiTier as AiTier) : null,
  };
}

function pickPersisted(state: UiPreferences): Pick<UiPreferences, (typeof persistedFields)[number]> {
  const out: Record<string, unknown> = {};
  for (const field of persistedFields) out[field] = state[field];
  return out as unknown as UiPreferences;
}

/** Takes keyboard focus away from a field or the editor before a modal opens over it. */
function releaseFocus() {
  if (typeof document === "undefined") return;
  const active = document.activeElement;
  if (active instanceof HTMLElement && active !== document.body) active.blur();
}

function sameSurface(a: ActiveSurface, b: ActiveSurface): boolean {
  const ra = a as unknown as Record<string, unknown>;
  const rb = b as unknown as Record<string, unknown>;
  const keys = new Set([...Object.keys(ra), ...Object.keys(rb)]);
  return [...keys].every((k) => ra[k] === rb[k]);
}

function initialShellState(): UiShellState {
  return {
    isSidebarOpen: true,
    isRightPanelOpen: true,
    isSidebarCompactMode: false,
    isRightPanelCompactMode: false,
    sidebarDesktopOpen: true,
    rightPanelDesktopOpen: true,
    activeSurface: null,
    pendingPdfTarget: null,
    isCommandPaletteOpen: false,
    commandPaletteMode: "commands",
    isExportDialogOpen: false,
    isNewDocumentModalOpen: false,
    isShareModalOpen: false,
    isUpgradeModalOpen: false,
    isSettingsModalOpen: false,
    isFeedbackModalOpen: false,
    draftWizardRequested: false,
    draftWizardDocumentId: null,
    upgradeContext: "general",
    upgradeFeature: null,
    upgradeMinPlan: null,
    feedbackModalMode: "bug",
    settingsModalTab: "general",
    shareDocumentId: null,
    createdApiKeySecret: null,
    notifications: [],
  };
}

export const uiStore = create<UiState>()(
  persist(
    (set, get) => {
      const toasts = createToastQueue({
        get: () => get().notifications,
        set: (notifications) => set({ notifications }),
      });

      /** Desktop-open memory follows the panels outside compact modes. */
      const withDesktopMemory = (next: Partial<UiState>): Partial<UiState> => {
        const s = { ...get(), ...next };
        return {
          ...next,
          // A width chosen for one preset means nothing for the other.
          ...(next.rightPanelWidthPreset && next.rightPanelWidthPreset !== get().rightPanelWidthPreset
            ? { rightPanelWidth: null }
            : {}),
          ...(s.isSidebarCompactMode ? {} : { sidebarDesktopOpen: s.isSidebarOpen }),
          ...(s.isRightPanelCompactMode ? {} : { rightPanelDesktopOpen: s.isRightPanelOpen }),
        };
      };

      const setSidebarOpen = (open: boolean) => {
        const s = get();
        if (s.isSidebarCompactMode) {
          set({ isSidebarOpen: open, ...(open && s.isRightPanelCompactMode ? { isRightPanelOpen: false } : {}) });
        } else {
          set({ isSidebarOpen: open, sidebarDesktopOpen: open });
        }
      };
      const setRightPanelOpen = (open: boolean) => {
        const s = get();
        if (s.isRightPanelCompactMode) {
          set({ isRightPanelOpen: open, ...(open && s.isSidebarCompactMode ? { isSidebarOpen: false } : {}) });
        } else {
          set({ isRightPanelOpen: open, rightPanelDesktopOpen: open });
        }
      };

      return {
        ...defaultPreferences(),
        ...initialShellState(),

        toggleSidebar: () => setSidebarOpen(!get().isSidebarOpen),
        setSidebarOpen,
        setSidebarCompactMode: (on) => {
          const s = get();
          if (s.isSidebarCompactMode === on) return;
          if (on) set({ isSidebarCompactMode: true, sidebarDesktopOpen: s.isSidebarOpen, isSidebarOpen: false });
          else set({ isSidebarCompactMode: false, isSidebarOpen: s.sidebarDesktopOpen });
        },
        toggleRightPanel: () => setRightPanelOpen(!get().isRightPanelOpen),
        setRightPanelOpen,
        setRightPanelCompactMode: (on) => {
          const s = get();
          if (s.isRightPanelCompactMode === on) return;
          if (on) {
            set({ isRightPanelCompactMode: true, rightPanelDesktopOpen: s.isRightPanelOpen, isRightPanelOpen: false });
          } else {
            set({ isRightPanelCompactMode: false, isRightPanelOpen: s.rightPanelDesktopOpen });
          }
        },
        setRightPanelWidth: (px) =>
          set({ rightPanelWidth: typeof px === "number" && Number.isFinite(px) ? px : null }),
        setRightPanel: (moduleId) => {
          const s = get();
          if (moduleId === null) {
            set({ isRightPanelOpen: false, ...(s.isRightPanelCompactMode ? {} : { rightPanelDesktopOpen: false }) });
            return;
          }
          activeModuleStore.getState().setActiveId(moduleId);
          const layer = registeredModule(moduleId)?.highlightLayer;
          set({
            isRightPanelOpen: true,
            ...(layer && !s.highlightLayers[layer] ? { highlightLayers: { ...s.highlightLayers, [layer]: true } } : {}),
            ...(s.engagedModules.includes(moduleId) ? {} : { engagedModules: [...s.engagedModules, moduleId] }),
            ...(s.isRightPanelCompactMode
              ? s.isSidebarCompactMode
                ? { isSidebarOpen: false }
                : {}
              : { rightPanelDesktopOpen: true }),
          });
        },
        toggleZenMode: () => {
          const s = get();
          const zen = !s.isSidebarOpen && !s.isRightPanelOpen && s.railHidden;
          set(withDesktopMemory({ isSidebarOpen: zen, isRightPanelOpen: zen, railHidden: !zen }));
        },
        setRailHidden: (railHidden) => set({ railHidden }),
        setRightPanelWidthPreset: (rightPanelWidthPreset) => {
          if (rightPanelWidthPreset !== get().rightPanelWidthPreset) set({ rightPanelWidthPreset, rightPanelWidth: null });
        },
        setPanelSide: (panelSide) => set({ panelSide }),
        applyLayoutMode: (mode) => {
          const s = get();
          if (mode === "focus") {
            set(withDesktopMemory({ isSidebarOpen: false, isRightPanelOpen: false, railHidden: true }));
          } else if (mode === "centered") {
            set(withDesktopMemory({ isSidebarOpen: false, isRightPanelOpen: false, railHidden: false }));
          } else if (mode === "split-cowriter") {
            set(withDesktopMemory({ railHidden: false, rightPanelWidthPreset: "half" }));
          } else {
            set(
              withDesktopMemory({
                isSidebarOpen: s.isSidebarCompactMode ? s.isSidebarOpen : true,
                isRightPanelOpen: s.isRightPanelCompactMode ? s.isRightPanelOpen : true,
                railHidden: false,
                rightPanelWidthPreset: "default",
              }),
            );
          }
        },

        setCommentThreadSort: (commentThreadSort) => set({ commentThreadSort }),
        setCommentThreadFilter: (key, on) =>
          set((s) => ({ commentThreadFilters: { ...s.commentThreadFilters, [key]: on } })),
        resetCommentThreadFilters: () => set({ commentThreadFilters: { ...defaultCommentThreadFilters } }),

        setActiveSurface: (activeSurface) => set({ activeSurface }),
        releaseActiveSurface: (surface) => {
          const current = get().activeSurface;
          if (current && sameSurface(current, surface)) set({ activeSurface: null });
        },
        setPendingPdfTarget: (pendingPdfTarget) => set({ pendingPdfTarget }),

        openCommandPalette: (mode = "commands") => {
          releaseFocus();
          set({ isCommandPaletteOpen: true, commandPaletteMode: mode });
        },
        closeCommandPalette: () => set({ isCommandPaletteOpen: false }),
        openExportDialog: () => {
          releaseFocus();
          set({ isExportDialogOpen: true });
        },
        closeExportDialog: () => set({ isExportDialogOpen: false }),
        openNewDocumentModal: () => {
          releaseFocus();
          set({ isNewDocumentModalOpen: true });
        },
        closeNewDocumentModal: () => set({ isNewDocumentModalOpen: false }),
        openShareModal: (shareDocumentId) => {
          releaseFocus();
          set({ isShareModalOpen: true, shareDocumentId });
        },
        closeShareModal: () => set({ isShareModalOpen: false, shareDocumentId: null }),
        openUpgradeModal: (context = "general", options = {}) => {
          releaseFocus();
          set({
            isUpgradeModalOpen: true,
            upgradeContext: context,
            upgradeFeature: options.feature ?? null,
            upgradeMinPlan: options.minPlan ?? null,
          });
          trackEvent("upgrade.modal_shown", {
            context,
            ...(options.feature ? { feature: options.feature } : {}),
            ...(options.minPlan ? { min_plan: options.minPlan } : {}),
          });
        },
        closeUpgradeModal: () => set({ isUpgradeModalOpen: false }),
        openFeedbackModal: (feedbackModalMode) => {
          releaseFocus();
          set({ isFeedbackModalOpen: true, feedbackModalMode });
        },
        closeFeedbackModal: () => set({ isFeedbackModalOpen: false }),
        openSettingsModal: (section = "general") => {
          releaseFocus();
          set({ isSettingsModalOpen: true, settingsModalTab: oneOf(section, settingsSections, "general") });
        },
        closeSettingsModal: () => set({ isSettingsModalOpen: false, createdApiKeySecret: null }),
        setSettingsModalTab: (section) => set({ settingsModalTab: oneOf(section, settingsSections, "general") }),
        setCreatedApiKeySecret: (createdApiKeySecret) => set({ createdApiKeySecret }),

        requestDraftWizard: (documentId) => {
          const surface = get().activeSurface;
          const id = documentId ?? (surface?.kind === "document" ? surface.documentId : null);
          set({ draftWizardRequested: true, draftWizardDocumentId: id });
        },
        clearDraftWizardRequest: (documentId) => {
          const pending = get().draftWizardDocumentId;
          if (documentId !== undefined && pending !== null && pending !== documentId) return;
          set({ draftWizardRequested: false, draftWizardDocumentId: null });
        },

        setTheme: (theme) => {
          if (isThemeMode(theme)) set({ theme });
        },
        setUiLocale: (locale) => {
          const next = normalizeInterfaceLanguage(locale);
          set({ locale: next });
          void setInterfaceLanguage(next);
        },
        setInterfaceFont: (interfaceFont) => set({ interfaceFont }),
        setTextFont: (textFont) => set({ textFont }),
        setMonoFont: (monoFont) => set({ monoFont }),
        setUiScale: (uiScale) => set({ uiScale }),
        setHotkey: (actionId, hotkey) => set((s) => ({ hotkeys: { ...s.hotkeys, [actionId]: hotkey } })),
        setTranslatorInlineEnabled: (translatorInlineEnabled) => set({ translatorInlineEnabled }),
        setTranslatorInlineTooltipEnabled: (translatorInlineTooltipEnabled) => set({ translatorInlineTooltipEnabled }),
        setTranslatorTypingTranslationEnabled: (translatorTypingTranslationEnabled) =>
          set({ translatorTypingTranslationEnabled }),
        setTranslatorNativeSentenceEnabled: (translatorNativeSentenceEnabled) =>
          set({ translatorNativeSentenceEnabled }),
        setTranslatorShiftHoverEnabled: (translatorShiftHoverEnabled) => set({ translatorShiftHoverEnabled }),
        setTranslatorDoubleClickEnabled: (translatorDoubleClickEnabled) => set({ translatorDoubleClickEnabled }),
        setTranslatorReplaceBehavior: (translatorReplaceBehavior) => set({ translatorReplaceBehavior }),
        setAutocompleteEnabled: (autocompleteEnabled) => set({ autocompleteEnabled }),
        setAutocompleteCiteLibrary: (autocompleteCiteLibrary) => set({ autocompleteCiteLibrary }),
        setHighlightLayer: (layer, on) => set((s) => ({ highlightLayers: { ...s.highlightLayers, [layer]: on } })),
        setParaphraseDefaultMode: (paraphraseDefaultMode) => set({ paraphraseDefaultMode }),
        setPdfThumbnailsOpen: (pdfThumbnailsOpen) => set({ pdfThumbnailsOpen }),
        setPdfTheme: (pdfTheme) => set({ pdfTheme }),
        setTemplatePreferredTier: (templateId, tier) =>
          set((s) => {
            const next = { ...s.templatePreferredTier };
            if (tier === null) delete next[templateId];
            else next[templateId] = tier;
            return { templatePreferredTier: next };
          }),
        setAiTier: (selectedAiTier) => set({ selectedAiTier }),

        addNotification: (toast) => toasts.add(toast),
        removeNotification: (id) => toasts.remove(id),
        clearNotifications: () => toasts.clear(),
      };
    },
    {
      name: UI_STORE_KEY,
      version: UI_STORE_VERSION,
      storage: localJsonStorage(),
      partialize: (state) => pickPersisted(state),
      migrate: (persisted, version) => migrateUiState(persisted, version) as unknown as UiState,
      merge: (persisted, current) => ({ ...current, ...restorePreferences(persisted, current, bootTheme()) }),
    },
  ),
);

export const useUiStore = uiStore;

/** Shorthand for reporting from anywhere: `addNotification({type: "success", title: t(...)})`. */
export function addNotification(toast: ToastInput): string | null {
  return uiStore.getState().addNotification(toast);
}
