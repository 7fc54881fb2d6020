// References and citations.
import { defineFeature } from "../core/features/defineFeature.ts";

export const citationsFeature = defineFeature({
  id: "citations",
  layout: () => import("./layout.ts"),
});
