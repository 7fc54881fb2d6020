// The assistant area's routes; its right-panel module loads with the signed-in layout.
import { defineFeature } from "../core/features/defineFeature.ts";

const chatList = { variant: "list" } as const;

export const assistantFeature = defineFeature({
  id: "assistant",
  routes: [
    { path: "/cowriter", place: "app", flag: "cowriter", page: () => import("./page/CowriterPage.tsx").then((m) => m.CowriterPage), loading: chatList },
    { path: "/cowriter/:sessionId", place: "app", flag: "cowriter", page: () => import("./page/CowriterPage.tsx").then((m) => m.CowriterPage), loading: chatList },
  ],
  layout: () => import("./layout.ts"),
});
