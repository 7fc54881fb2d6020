// References and citations.
import { defineFeature } from "../core/features/defineFeature.ts";
import { listenForDesktopMendeleyReturn } from "./integrations/desktopMendeleyReturn.ts";

export const citationsFeature = defineFeature({
  id: "citations",
  // The desktop app hears back from Mendeley's consent page in the system browser.
  start: listenForDesktopMendeleyReturn,
  layout: () => import("./layout.ts"),
});
