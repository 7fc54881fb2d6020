import { lazy, Suspense, createElement } from "react";
import { Sparkles } from "lucide-react";
import { defineLayout } from "../core/features/defineFeature.ts";
import { defineModule } from "../core/features/defineModule.ts";
import { useEditorStore } from "../editor/editorStore.ts";

export const assistantModule = defineModule({
  id: "cowriter",
  titleKey: "module.cowriter",
  icon: Sparkles,
  panel: () => import("./CowriterPanel.tsx").then((m) => m.CowriterPanel),
  hotkey: { action: "openCowriter", keys: "Mod+Shift+A" },
  surfaces: ["none", "document", "pdf", "search", "graph", "certificates", "other"],
  rail: { group: "document", order: 50 },
});

const InlineComposerHost = lazy(() => import("./inline/InlineComposer.tsx").then((m) => ({ default: m.InlineComposerHost })));

/** The inline composer's code loads once a document editor exists. */
function InlineComposerMount() {
  const hasEditor = useEditorStore((s) => s.editorInstance !== null);
  return hasEditor ? createElement(Suspense, { fallback: null }, createElement(InlineComposerHost)) : null;
}

export default defineLayout({ modules: [assistantModule], mounts: [InlineComposerMount] });
