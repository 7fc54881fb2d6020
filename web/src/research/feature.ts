// Research: the library of sources, literature search, research history and the graph.
import { defineFeature } from "../core/features/defineFeature.ts";

export const researchFeature = defineFeature({
  id: "research",
  routes: [
    {
      path: "/library",
      place: "dashboard",
      flag: "knowledge_base",
      notBuilt: "library",
      loading: { variant: "grid", storageKey: "kestro.library.view" },
    },
    { path: "/knowledge-base", place: "dashboard", redirectTo: "/library" },
    // A source opens as a workspace tab; the workspace draws it, the route itself nothing.
    {
      path: "/library/source/:id",
      place: "app",
      flag: "knowledge_base",
      page: () => import("../documents/index.ts").then((m) => m.WorkspaceRoutePage),
    },
    { path: "/knowledge-base/source/:id", place: "app", redirectTo: "/library/source/:id" },
    { path: "/search", place: "app", flag: "search_surface", notBuilt: "search" },
    {
      path: "/research",
      place: "app",
      flag: "search_surface",
      notBuilt: "research",
      loading: { variant: "grid", storageKey: "kestro.research.view" },
    },
    { path: "/graph", place: "app", flag: "graph", notBuilt: "graph" },
  ],
  layout: () => import("./layout.ts"),
});
