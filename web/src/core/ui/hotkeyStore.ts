// The writer's hotkey table. The frame's and the editor's actions have their defaults
// in hotkeys.ts; a right-panel module brings its own action and default. A stored
// action no loaded code knows is kept, so a later build's choice survives this one.
import { createPreferenceStore, pref } from "../preferences/preferences.ts";
import { defaultHotkeys, type HotkeyActionId } from "./hotkeys.ts";

/** Every frame and editor action, plus whatever else is stored (modules' actions among them). */
export type HotkeyTable = Record<HotkeyActionId, string> & Partial<Record<string, string>>;

export const hotkeyStore = createPreferenceStore({
  hotkeys: pref.custom<HotkeyTable>(
    () => ({ ...defaultHotkeys }),
    (stored, fallback) => {
      const table: HotkeyTable = { ...fallback };
      if (stored && typeof stored === "object" && !Array.isArray(stored)) {
        for (const [action, hotkey] of Object.entries(stored)) if (typeof hotkey === "string") table[action] = hotkey;
      }
      return table;
    },
  ),
});

export function setHotkey(action: string, hotkey: string): void {
  hotkeyStore.getState().set("hotkeys", { ...hotkeyStore.getState().hotkeys, [action]: hotkey });
}
