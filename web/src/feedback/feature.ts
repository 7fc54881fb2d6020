// Feedback and the public roadmap: the panel that sends a bug report or a message to
// support, and the roadmap pages that anyone may read.
import { defineFeature } from "../core/features/defineFeature.ts";

export const feedbackFeature = defineFeature({
  id: "feedback",
  layout: () => import("./layout.ts"),
});
