// The widgets' parts of the signed-in layout.
import { defineLayout } from "../core/features/defineFeature.ts";
import { PaletteMount } from "./palette/PaletteMount.tsx";

export default defineLayout({
  mounts: [PaletteMount],
});
