// The plans-and-quotas parts of the signed-in layout: the upgrade and free-week
// dialogs with the boost reminder, the plan corner of the sidebar, the usage ring on
// the navigation rail, the word meter in the top bar and the trial countdown.
import { defineLayout } from "../core/features/defineFeature.ts";
import { BillingMounts } from "./BillingMounts.tsx";
import { NavRailUsage, SidebarPlanCorner, TopBarMeter } from "./LayoutParts.tsx";
import { TrialBanner } from "./TrialBanner.tsx";

export default defineLayout({
  mounts: [BillingMounts],
  slots: {
    sidebarFooter: [SidebarPlanCorner],
    navRail: [NavRailUsage],
    topBar: [TopBarMeter],
    banner: [TrialBanner],
  },
});
