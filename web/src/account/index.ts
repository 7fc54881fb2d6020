// What other areas and the app may use of the account area.
export { feedbackDialog, settingsDialog, type SettingsSection } from "./dialogs.ts";
