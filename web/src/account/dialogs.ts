// The account's dialogs: settings (opened on one of its sections) and the feedback
// dialog (bug report or support). Every way out of settings goes through
// `closeSettingsModal`, which also forgets a new API key's secret, so the editor gets
// its caret back and the secret never outlives the dialog.
import { create } from "zustand";
import { defineDialog } from "../core/ui/dialogs.ts";
import { registerSignOutCleanup } from "../core/session/signOutCleanup.ts";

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

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  "general",
  "billing",
  "usage",
  "notifications",
  "invite",
  "interface",
  "formatting",
  "skills",
  "memory",
  "integrations",
  "hotkeys",
  "security",
  "privacy",
];

export function isSettingsSection(value: unknown): value is SettingsSection {
  return typeof value === "string" && (SETTINGS_SECTIONS as readonly string[]).includes(value);
}

export const settingsDialog = defineDialog<{ section: SettingsSection }>("settings");

/**
 * The secret of the API key created last, shown once. Memory only: never persisted,
 * logged or sent anywhere; forgotten when the user dismisses it, when settings close
 * and on sign-out.
 */
export const apiKeySecretStore = create<{ createdApiKeySecret: string | null }>()(() => ({ createdApiKeySecret: null }));

export function setCreatedApiKeySecret(secret: string | null): void {
  apiKeySecretStore.setState({ createdApiKeySecret: secret });
}

export function openSettingsModal(section: SettingsSection = "general"): void {
  settingsDialog.open({ section });
}

/** Shows another section of the open dialog. */
export function setSettingsModalTab(section: SettingsSection): void {
  if (settingsDialog.store.getState().open) settingsDialog.store.setState({ props: { section } });
}

export function closeSettingsModal(): void {
  settingsDialog.close();
  setCreatedApiKeySecret(null);
}

registerSignOutCleanup(closeSettingsModal);

export const feedbackDialog = defineDialog<{ mode: "bug" | "support" }>("feedback");
