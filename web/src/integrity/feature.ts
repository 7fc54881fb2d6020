// Academic integrity: the similarity and AI check, authorship and its certificates.
import { defineFeature } from "../core/features/defineFeature.ts";

export const integrityFeature = defineFeature({
  id: "integrity",
  routes: [
    {
      path: "/certificates",
      place: "dashboard",
      page: () => import("./certificates/CertificatesPage.tsx").then((m) => m.CertificatesPage),
      loading: { variant: "grid" },
    },
    {
      path: "/certificates/:certificateId",
      place: "app",
      page: () => import("./certificates/CertificateWorkspacePage.tsx").then((m) => m.CertificateWorkspacePage),
    },
    {
      path: "/verify/:certificateId",
      place: "public",
      page: () => import("./certificates/VerifyCertificatePage.tsx").then((m) => m.VerifyCertificatePage),
    },
  ],
  layout: () => import("./layout.ts"),
});
