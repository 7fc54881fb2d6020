// What other areas and the app may use of the account area.
export {
  closeSettingsModal,
  feedbackDialog,
  isSettingsSection,
  openSettingsModal,
  settingsDialog,
  type SettingsSection,
} from "./dialogs.ts";
export { initials } from "./initials.ts";
// The pieces settings sections are built from, for sections other areas contribute.
export { SettingsGroup, SettingsRow, Switch } from "./settings/controls.tsx";
