import { Quote } from "lucide-react";
import { defineLayout } from "../core/features/defineFeature.ts";
import { defineModule } from "../core/features/defineModule.ts";
import { CitationsHost } from "./CitationsHost.tsx";

const citationsModule = defineModule({
  id: "citations",
  titleKey: "module.citations",
  icon: Quote,
  panel: () => import("./panel/CitationsPanel.tsx").then((m) => m.default),
  highlightLayer: "citation",
  hotkey: { action: "openReferences", keys: "Mod+Shift+B" },
  surfaces: ["document"],
  rail: { group: "tools", order: 40 },
});

export default defineLayout({ modules: [citationsModule], mounts: [CitationsHost] });
