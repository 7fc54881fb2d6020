import { Sparkles } from "lucide-react";
import { defineLayout } from "../core/features/defineFeature.ts";
import { defineModule } from "../core/features/defineModule.ts";

export const assistantModule = defineModule({
  id: "cowriter",
  titleKey: "module.cowriter",
  icon: Sparkles,
  panel: () => import("./CowriterPanel.tsx").then((m) => m.CowriterPanel),
  hotkey: { action: "openCowriter", keys: "Mod+Shift+A" },
  surfaces: ["none", "document", "pdf", "search", "graph", "certificates", "other"],
  rail: { group: "document", order: 50 },
});

export default defineLayout({ modules: [assistantModule] });
