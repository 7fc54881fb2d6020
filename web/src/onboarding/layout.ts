// Onboarding's part of the signed-in layout: the set-up offer, loaded when offered.
import { defineLayout } from "../core/features/defineFeature.ts";
import { SetupOfferMount } from "./SetupOfferMount.tsx";

export default defineLayout({ mounts: [SetupOfferMount] });
