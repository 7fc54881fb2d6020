// The widgets' parts of the signed-in layout.
import { defineLayout } from "../core/features/defineFeature.ts";
import { NotificationBell } from "./notifications/NotificationBell.tsx";
import { PaletteMount } from "./palette/PaletteMount.tsx";
import { GuidedTour } from "./tour/GuidedTour.tsx";

export default defineLayout({
  mounts: [PaletteMount, GuidedTour],
  slots: { topBar: [NotificationBell] },
});
