// Which tools the "What you see in the editor" list offers, and whether each is on.
// A row shows when the writer's visibility map names the tool (and it is not under
// construction) and the plan offers it; a tool the writer hid reads "off" in the
// plan's answer for them, so it keeps its row and can be switched back on.
import type { ModuleVisibility } from "./settingsApi.ts";

export const EDITOR_ROW_KEYS = ["translate", "grammar", "paraphrase", "cowriter", "comments", "knowledge_base"] as const;
export type EditorRowKey = (typeof EDITOR_ROW_KEYS)[number];

export function editorRows(
  planConfig: Partial<Record<string, string>>,
  visibility: ModuleVisibility,
): { key: EditorRowKey; on: boolean }[] {
  return EDITOR_ROW_KEYS.flatMap((key) => {
    const mine = visibility[key];
    if (mine === undefined || mine === "under_construction") return [];
    if (planConfig[key] !== "on" && mine !== "off") return [];
    return [{ key, on: mine === "on" }];
  });
}
