// The account's parts of the signed-in layout: the settings dialog and the banner that
// asks a new writer to confirm their address.
import { defineLayout } from "../core/features/defineFeature.ts";
import { ConfirmEmailBanner } from "./ConfirmEmailBanner.tsx";
import { SettingsMount } from "./SettingsMount.tsx";

export default defineLayout({
  mounts: [SettingsMount],
  slots: { banner: [ConfirmEmailBanner] },
});
