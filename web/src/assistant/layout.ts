import { lazy } from "react";
import { Sparkles } from "lucide-react";
import { defineLayout } from "../core/features/defineFeature.ts";
import { defineModule } from "../core/features/defineModule.ts";
import { registerSurfaceItem } from "../editor/chrome/chromeSlots.ts";
// The editor's "Add to chat" and "Continue / expand" hand their passage to the chat.
import "./chat/chatRequests.ts";

export const assistantModule = defineModule({
  id: "cowriter",
  titleKey: "module.cowriter",
  icon: Sparkles,
  panel: () => import("./CowriterPanel.tsx").then((m) => m.CowriterPanel),
  hotkey: { action: "openCowriter", keys: "Mod+Shift+A" },
  surfaces: ["none", "document", "pdf", "search", "graph", "certificates", "other"],
  rail: { group: "document", order: 50 },
});

// Proposed edits of every tool are reviewed in the same bar on the editing surface.
registerSurfaceItem({ id: "edit-review", Component: lazy(() => import("./review/ReviewBar.tsx").then((m) => ({ default: m.ReviewBar }))) });
// The inline composer and its paste offer, for the editor of the document on screen.
registerSurfaceItem({ id: "inline-composer", Component: lazy(() => import("./inline/InlineComposer.tsx").then((m) => ({ default: m.InlineComposerHost }))) });

// The AI quality tier switcher sits in the top bar of every signed-in page.
const TierSwitcher = lazy(() => import("./tiers/TierSwitcher.tsx"));

export default defineLayout({ modules: [assistantModule], slots: { topBar: [TierSwitcher] } });
