// Language tools: translation, paraphrase, grammar and the vocabulary page.
import { defineFeature } from "../core/features/defineFeature.ts";

export const languageFeature = defineFeature({
  id: "language",
  // Each of these calls spends the writer's quota.
  api: { metered: ["/v1/translate", "/v1/paraphrase", "/v1/rewrite", "/v1/grammar/scan"] },
  routes: [
    {
      path: "/vocabulary",
      place: "dashboard",
      flag: "vocabulary",
      page: () => import("./vocabulary/VocabularyPage.tsx").then((m) => m.VocabularyPage),
      loading: { variant: "list", storageKey: "kestro.vocabulary.view" },
    },
  ],
  layout: () => import("./layout.ts"),
});
