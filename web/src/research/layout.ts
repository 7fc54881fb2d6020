import { FileSearch, Info, Settings2 } from "lucide-react";
import { defineLayout } from "../core/features/defineFeature.ts";
import { defineModule } from "../core/features/defineModule.ts";

const researchModule = defineModule({
  id: "research",
  titleKey: "module.research",
  icon: FileSearch,
  surfaces: ["pdf", "cowriter"],
  rail: { group: "tools", order: 80 },
});

/** The graph page's settings. */
const graphSettingsModule = defineModule({
  id: "settings",
  titleKey: "module.settings",
  icon: Settings2,
  surfaces: ["graph"],
  rail: { group: "tools", order: 90 },
});

/** What is known about the source or search result on screen. */
const infoModule = defineModule({
  id: "info",
  titleKey: "module.info",
  icon: Info,
  surfaces: ["none", "pdf", "search"],
  rail: { group: "document", order: 40 },
});

export default defineLayout({ modules: [researchModule, graphSettingsModule, infoModule] });
