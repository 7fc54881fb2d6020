// What the editor's menus and shortcuts do with the writing tools: open the tool's
// right panel (the panel takes the selection from the editor store), and the keys each
// action answers to.
import { registeredModule } from "../../core/features/moduleRegistry.ts";
import { hotkeyDisplayTokens, hotkeyLabel, normalizeHotkey } from "../../core/ui/hotkeys.ts";
import { hotkeyStore } from "../../core/ui/hotkeyStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { activeModuleStore } from "../../core/ui/activeModuleStore.ts";

/** Each module action and the right-panel module it opens. */
export const MODULE_ACTIONS: Readonly<Record<string, string>> = {
  openTranslator: "translate",
  openParaphrase: "paraphrase",
  shortenSelection: "paraphrase",
  runGrammarCheck: "grammar",
  openAiCheck: "plagiarism",
  openReferences: "citations",
  openCitationPicker: "citations",
  openCowriter: "cowriter",
  continueExpand: "cowriter",
  focusCowriter: "cowriter",
  addToChat: "cowriter",
  openAuthorship: "authorship",
};

/** The keys of an action: the writer's choice, else the default of the editor or of the module that declares it. */
export function keysFor(action: string): string {
  const table = hotkeyStore.getState().hotkeys as Partial<Record<string, string>>;
  const stored = table[action];
  if (typeof stored === "string") return stored;
  const moduleId = MODULE_ACTIONS[action];
  const module = moduleId ? registeredModule(moduleId) : undefined;
  return module?.hotkey?.action === action ? module.hotkey.keys : "";
}

export function shortcutLabel(action: string): string | undefined {
  const keys = keysFor(action);
  return normalizeHotkey(keys) === "" ? undefined : hotkeyLabel(hotkeyDisplayTokens(keys));
}

export function openTool(moduleId: string): void {
  uiStore.getState().setRightPanel(moduleId);
}

export function toggleTool(moduleId: string): void {
  const ui = uiStore.getState();
  if (ui.isRightPanelOpen && activeModuleStore.getState().activeId === moduleId) ui.setRightPanel(null);
  else ui.setRightPanel(moduleId);
}
