// Academic integrity: the similarity and AI check, authorship and its certificates.
import { defineFeature } from "../core/features/defineFeature.ts";

export const integrityFeature = defineFeature({
  id: "integrity",
  routes: [
    { path: "/certificates", place: "dashboard", notBuilt: "certificates", loading: { variant: "grid" } },
    { path: "/certificates/:certificateId", place: "app", notBuilt: "certificate" },
    { path: "/verify/:certificateId", place: "public", notBuilt: "verify-certificate" },
  ],
  layout: () => import("./layout.ts"),
});
