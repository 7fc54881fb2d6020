// The account's dialogs: settings (opened on one of its sections) and the feedback
// dialog (bug report or support). Their components are not built yet, so the controls
// that open them stay disabled and say so.
import { defineDialog } from "../core/ui/dialogs.ts";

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

export const settingsDialog = defineDialog<{ section: SettingsSection }>("settings");

export const feedbackDialog = defineDialog<{ mode: "bug" | "support" }>("feedback");
