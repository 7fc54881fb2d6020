import { BadgeCheck, ScanSearch } from "lucide-react";
import { defineLayout } from "../core/features/defineFeature.ts";
import { defineModule, type ModuleState } from "../core/features/defineModule.ts";
import { isDesktop } from "../core/desktop/nativeBridge.ts";

/**
 * In the desktop shell on Linux, GTK's input method takes Ctrl+Shift+U (Unicode entry)
 * before the page sees the keys; there the AI check gets keys that reach it.
 */
export function aiCheckKeys(desktop = isDesktop(), platform = typeof navigator === "undefined" ? "" : navigator.userAgent): string {
  return desktop && /Linux/i.test(platform) && !/Android/i.test(platform) ? "Mod+Alt+U" : "Mod+Shift+U";
}

const plagiarismModule = defineModule({
  id: "plagiarism",
  titleKey: "module.plagiarism",
  icon: ScanSearch,
  highlightLayer: "scan",
  hotkey: { action: "openAiCheck", keys: aiCheckKeys() },
  surfaces: ["document"],
  rail: { group: "tools", order: 60 },
  // The similarity check and the AI check share the module: off only when both are off.
  state: (flags): ModuleState => {
    const similarity = flags.plagiarism ?? "on";
    const aiCheck = flags.aidetect ?? "off";
    if (similarity === "on" || aiCheck === "on") return "on";
    if (similarity === "off" && aiCheck === "off") return "off";
    return "under_construction";
  },
});

const authorshipModule = defineModule({
  id: "authorship",
  titleKey: "module.authorship",
  icon: BadgeCheck,
  panel: () => import("./authorship/ProcessTimelinePanel.tsx").then((m) => m.ProcessTimelinePanel),
  hotkey: { action: "openAuthorship", keys: "Mod+Shift+H" },
  surfaces: ["document", "certificates"],
  rail: { group: "document", order: 20 },
});

export default defineLayout({ modules: [plagiarismModule, authorshipModule] });
