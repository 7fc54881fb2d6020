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

// Fetched with the layout, not when the first editor appears: a paste or the hotkey in
// the first moments of a document must already find the composer listening.
const inlineComposerCode = import("./inline/InlineComposer.tsx");
const InlineComposerHost = lazy(() => inlineComposerCode.then((m) => ({ default: m.InlineComposerHost })));

/** The inline composer, for the document editor on screen. */
function InlineComposerMount() {
  const hasEditor = useEditorStore((s) => s.editorInstance !== null);
  return hasEditor ? createElement(Suspense, { fallback: null }, createElement(InlineComposerHost)) : null;
}

export default defineLayout({ modules: [assistantModule], mounts: [InlineComposerMount] });
