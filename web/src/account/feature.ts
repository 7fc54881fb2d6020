// The account: settings, referrals and the beta.
import { defineFeature } from "../core/features/defineFeature.ts";

export const accountFeature = defineFeature({
  id: "account",
  routes: [
    { path: "/referral-program", place: "dashboard", notBuilt: "referral-program" },
    { path: "/settings", place: "app", page: () => import("./SettingsRoutePage.tsx").then((m) => m.SettingsRoutePage) },
    { path: "/referral", place: "app", notBuilt: "referral" },
    { path: "/beta", place: "signed-in", page: () => import("./beta/BetaPage.tsx").then((m) => m.BetaPage) },
    { path: "/beta/apply", place: "signed-in", page: () => import("./beta/BetaApplyPage.tsx").then((m) => m.BetaApplyPage) },
  ],
  layout: () => import("./layout.ts"),
});
