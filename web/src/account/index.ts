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
