// The assistant area's routes; its right-panel module loads with the signed-in layout.
import { defineFeature } from "../core/features/defineFeature.ts";

const chatList = { variant: "list" } as const;
// One page for both addresses: a new chat that gets its address keeps the page (and the
// reply streaming into it) instead of mounting it again.
const cowriterPage = () => import("./page/CowriterPage.tsx").then((m) => m.CowriterPage);

export const assistantFeature = defineFeature({
  id: "assistant",
  routes: [
    { path: "/cowriter", place: "app", flag: "cowriter", page: cowriterPage, loading: chatList },
    { path: "/cowriter/:sessionId", place: "app", flag: "cowriter", page: cowriterPage, loading: chatList },
  ],
  layout: () => import("./layout.ts"),
});
