// Language tools: translation, paraphrase, grammar and the vocabulary page.
import { defineFeature } from "../core/features/defineFeature.ts";

export const languageFeature = defineFeature({
  id: "language",
  routes: [
    {
      path: "/vocabulary",
      place: "dashboard",
      flag: "vocabulary",
      notBuilt: "vocabulary",
      loading: { variant: "list", storageKey: "kestro.vocabulary.view" },
    },
  ],
  layout: () => import("./layout.ts"),
});
