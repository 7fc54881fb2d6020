// The widgets' parts of the signed-in layout.
import { defineLayout } from "../core/features/defineFeature.ts";
import { GetStartedChecklist, GetStartedChecklistRail } from "./checklist/GetStartedChecklist.tsx";
import { BetaBanner } from "./help/BetaBanner.tsx";
import { HelpMenu, HelpMenuRail } from "./help/HelpMenu.tsx";
import { ReleaseNotesMount } from "./help/ReleaseNotesDialog.tsx";
import { NotificationBell } from "./notifications/NotificationBell.tsx";
import { PaletteMount } from "./palette/PaletteMount.tsx";
import { GuidedTour } from "./tour/GuidedTour.tsx";

export default defineLayout({
  mounts: [PaletteMount, GuidedTour, ReleaseNotesMount],
  slots: { topBar: [NotificationBell], sidebarFooter: [GetStartedChecklist, HelpMenu], navRail: [GetStartedChecklistRail, HelpMenuRail], banner: [BetaBanner] },
});
