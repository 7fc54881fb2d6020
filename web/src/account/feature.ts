// The account: settings, referrals and the beta.
import { defineFeature } from "../core/features/defineFeature.ts";

export const accountFeature = defineFeature({
  id: "account",
  routes: [
    { path: "/referral-program", place: "dashboard", notBuilt: "referral-program" },
    { path: "/settings", place: "app", notBuilt: "settings" },
    { path: "/referral", place: "app", notBuilt: "referral" },
    { path: "/beta", place: "signed-in", notBuilt: "beta" },
    { path: "/beta/apply", place: "signed-in", notBuilt: "beta-apply" },
  ],
});
