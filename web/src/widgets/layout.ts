// The widgets' parts of the signed-in layout.
import { defineLayout } from "../core/features/defineFeature.ts";
import { NotificationBell } from "./notifications/NotificationBell.tsx";
import { PaletteMount } from "./palette/PaletteMount.tsx";

export default defineLayout({
  mounts: [PaletteMount],
  slots: { topBar: [NotificationBell] },
});
