// Plans and payment: the billing routes and the meters, prompts and dialogs of the
// signed-in layout.
import { defineFeature } from "../core/features/defineFeature.ts";

export const billingFeature = defineFeature({
  id: "billing",
  routes: [
    { path: "/pricing", place: "public", redirectTo: "/billing", fragment: "keep" },
    { path: "/checkout", place: "public", page: () => import("./CheckoutRoute.tsx").then((m) => m.default) },
    { path: "/billing", place: "app", page: () => import("./BillingPage.tsx").then((m) => m.default) },
    { path: "/offer/launch", place: "signed-in", notBuilt: "launch-offer" },
  ],
  layout: () => import("./layout.ts"),
});
