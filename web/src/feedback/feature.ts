// Feedback and the public roadmap: the panel that sends a bug report or a message to
// support, and the roadmap pages that anyone may read.
import { defineFeature } from "../core/features/defineFeature.ts";

export const feedbackFeature = defineFeature({
  id: "feedback",
  layout: () => import("./layout.ts"),
});

/** The public roadmap's pages, loaded when shown (the router mounts them on "/roadmap" and on the roadmap host). */
export const roadmapPages = {
  RoadmapPage: () => import("./roadmap/RoadmapPage.tsx").then((m) => m.RoadmapPage),
  PostDetailPage: () => import("./roadmap/PostDetailPage.tsx").then((m) => m.PostDetailPage),
};
