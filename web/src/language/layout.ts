import { Languages, PenLine, SpellCheck } from "lucide-react";
import { defineLayout } from "../core/features/defineFeature.ts";
import { defineModule } from "../core/features/defineModule.ts";
import { GrammarHost } from "./grammar/GrammarHost.tsx";
import { GrammarPopoverHost } from "./grammar/GrammarPopover.tsx";
import { ReadabilityHost } from "./readability/readabilityStore.ts";
import { registerInspectorView, registerStatusBarItem, registerToolAction } from "../editor/chrome/chromeSlots.ts";
import { paraphraseSnapshot, requestParaphraseRun } from "./paraphrase/paraphraseStore.ts";
import { openSynonymPopover } from "./paraphrase/synonymPopover.ts";
import { SynonymPopoverHost } from "./paraphrase/SynonymPopover.tsx";
import { SuggestionsStatus } from "./autocomplete/SuggestionsStatus.tsx";
import { AutocompleteHost } from "./autocomplete/useAutocomplete.ts";
import { InlineTranslationHost } from "./translate/InlineTranslationHost.tsx";
import { handOverSelection } from "./translate/translateStore.ts";
import { Suspense, createElement, lazy } from "react";
import { registerNavBadge } from "../core/ui/navBadges.tsx";
import { captureSelection } from "../editor/chrome/SelectionMenu.tsx";
import { registerSelectionOffer } from "../editor/chrome/chromeSlots.ts";
import { VocabularyDueBadge } from "./vocabulary/DueBadge.tsx";
import { isLearnable } from "./vocabulary/rules.ts";

// The due-card count beside the vocabulary's navigation entry.
registerNavBadge("vocabulary", VocabularyDueBadge);

// Learn in the selection menu saves the selection for practice; its code loads on first use.
registerSelectionOffer("learnSelection", isLearnable);
registerToolAction("learnSelection", (editor) => {
  const captured = editor ? captureSelection(editor) : null;
  if (!captured || !isLearnable(captured.text)) return false;
  void import("./vocabulary/learn.ts").then((m) => m.learnSelection(captured));
  return true;
});

// The inspector's Readability tab; its code loads when the tab first shows.
const ReadabilityTab = lazy(() => import("./readability/ReadabilityTab.tsx"));
registerInspectorView({
  id: "readability",
  Component: () => createElement(Suspense, { fallback: null }, createElement(ReadabilityTab)),
});

// The inline-suggestions switch, after the counts.
registerStatusBarItem({ id: "suggestions", order: 90, Component: SuggestionsStatus });

const translateModule = defineModule({
  id: "translate",
  titleKey: "module.translate",
  icon: Languages,
  panel: () => import("./translate/TranslatePanel.tsx").then((m) => m.default),
  highlightLayer: "translate",
  hotkey: { action: "openTranslator", keys: "Mod+Shift+E" },
  surfaces: ["none", "document", "pdf", "search", "cowriter", "other"],
  rail: { group: "tools", order: 10 },
});

// The translate key hands the selection to the panel, also to one already open.
registerToolAction("openTranslator", (editor) => (handOverSelection(editor), true));

// The paraphrase keys and menu entries hand the selection to the panel; "Shorten" in the concise mode.
registerToolAction("openParaphrase", (editor) => (requestParaphraseRun(paraphraseSnapshot(editor)), true));
registerToolAction("shortenSelection", (editor) => (requestParaphraseRun(paraphraseSnapshot(editor, "concise")), true));
registerToolAction("openSynonyms", (editor) => openSynonymPopover("hotkey", editor));

const paraphraseModule = defineModule({
  id: "paraphrase",
  titleKey: "module.paraphrase",
  icon: PenLine,
  panel: () => import("./paraphrase/ParaphrasePanel.tsx").then((m) => m.default),
  highlightLayer: "style",
  hotkey: { action: "openParaphrase", keys: "Mod+Shift+P" },
  surfaces: ["none", "document", "search", "cowriter", "other"],
  rail: { group: "tools", order: 20 },
});

const grammarModule = defineModule({
  id: "grammar",
  titleKey: "module.grammar",
  icon: SpellCheck,
  panel: () => import("./grammar/GrammarPanel.tsx").then((m) => m.default),
  highlightLayer: "grammar",
  hotkey: { action: "runGrammarCheck", keys: "Mod+Shift+G" },
  surfaces: ["document"],
  rail: { group: "tools", order: 30 },
});

export default defineLayout({
  modules: [translateModule, paraphraseModule, grammarModule],
  // The grammar checker, readability, inline translation, inline suggestions and the
  // synonym popover follow the open editor whichever panel shows.
  mounts: [GrammarHost, GrammarPopoverHost, ReadabilityHost, InlineTranslationHost, AutocompleteHost, SynonymPopoverHost],
});
