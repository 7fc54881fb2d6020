// The command palette of the signed-in app, opened on its commands or on the
// documents. The palette's component declares itself while mounted; until then the
// controls that open it stay disabled.
import { defineDialog } from "./dialogs.ts";

export type CommandPaletteMode = "commands" | "documents";

export const commandPalette = defineDialog<{ mode: CommandPaletteMode }>("command-palette");

export function openCommandPalette(mode: CommandPaletteMode = "commands"): void {
  commandPalette.open({ mode });
}
