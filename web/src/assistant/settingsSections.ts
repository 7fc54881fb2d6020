// The assistant's sections of the settings dialog, loaded when opened.
import { lazy } from "react";

export const SkillsSettingsSection = lazy(() => import("./skills/SkillsSection.tsx"));
export const MemorySettingsSection = lazy(() => import("./memory/MemorySection.tsx"));
