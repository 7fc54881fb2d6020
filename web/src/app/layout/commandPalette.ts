// The command palette of the signed-in app, opened on its commands or on the
// documents. Its component is not built yet: the controls that open it stay disabled.
import { defineDialog } from "../../core/ui/dialogs.ts";

export const commandPalette = defineDialog<{ mode: "commands" | "documents" }>("command-palette");
