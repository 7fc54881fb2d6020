// The signed-in app's widgets: the command palette, the notification bell, the guided
// tour, the get-started checklist, the help menu with the release notes, and the beta
// banner.
import { defineFeature } from "../core/features/defineFeature.ts";

export const widgetsFeature = defineFeature({
  id: "widgets",
  layout: () => import("./layout.ts"),
});
