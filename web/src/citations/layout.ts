import { Quote } from "lucide-react";
import { defineLayout } from "../core/features/defineFeature.ts";
import { defineModule } from "../core/features/defineModule.ts";

const citationsModule = defineModule({
  id: "citations",
  titleKey: "module.citations",
  icon: Quote,
  hotkey: { action: "openReferences", keys: "Mod+Shift+B" },
  surfaces: ["document"],
  rail: { group: "tools", order: 40 },
});

export default defineLayout({ modules: [citationsModule] });
