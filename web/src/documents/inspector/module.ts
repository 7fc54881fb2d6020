import { Gauge } from "lucide-react";
import { defineModule } from "../../core/features/defineModule.ts";

export const inspectorModule = defineModule({
  id: "inspector",
  titleKey: "module.inspector",
  icon: Gauge,
  panel: () => import("./InspectorPanel.tsx").then((m) => m.InspectorPanel),
  surfaces: ["document"],
  rail: { group: "document", order: 30 },
});
