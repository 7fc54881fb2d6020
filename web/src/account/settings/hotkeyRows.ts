// The hotkey rows of Settings → Hotkeys in their three groups, each row shown only
// while its tool is available.
import type { PageFlags } from "../../core/flags/moduleFlags.ts";

export interface HotkeyRow {
  action: string;
  labelKey: string;
}

export interface HotkeyGroup {
  titleKey: string;
  rows: HotkeyRow[];
}

type Tools = Partial<Record<string, string>>;

export function hotkeyGroups(pages: PageFlags, tools: Tools): HotkeyGroup[] {
  const pageOn = (flag: keyof PageFlags) => pages[flag] !== "off";
  const toolOn = (tool: string) => tools[tool] !== "off";
  const assistant = pageOn("cowriter") && toolOn("cowriter");
  const row = (action: string, show = true): HotkeyRow[] => (show ? [{ action, labelKey: `settings.hotkeys.action.${action}` }] : []);
  return [
    {
      titleKey: "settings.hotkeys.basic",
      rows: [
        ...row("save"),
        ...row("commandPalette"),
        ...row("openSearch", pageOn("search_surface")),
        ...row("findInText"),
        ...row("newDocument", pageOn("documents")),
        ...row("newChat", assistant),
        ...row("uploadPdf", pageOn("knowledge_base")),
      ],
    },
    {
      titleKey: "settings.hotkeys.panels",
      rows: [...row("toggleSidebar"), ...row("toggleRightPanel"), ...row("toggleZenMode")],
    },
    {
      titleKey: "settings.hotkeys.tools",
      rows: [
        ...row("openCowriter", assistant),
        ...row("focusCowriter", assistant),
        ...row("inlineComposer", assistant),
        ...row("addToChat", assistant),
        ...row("continueExpand", assistant),
        ...row("treatAsMyLanguage"),
        ...row("openTranslator", toolOn("translate")),
        ...row("openParaphrase", toolOn("paraphrase")),
        ...row("openSynonyms", toolOn("paraphrase")),
        ...row("shortenSelection", toolOn("paraphrase")),
        ...row("runGrammarCheck", toolOn("grammar")),
        ...row("openAiCheck", toolOn("inspector")),
        ...row("openCitationPicker", toolOn("citations")),
        ...row("openReferences", pageOn("knowledge_base") || toolOn("citations")),
        ...row("openAuthorship", pageOn("authorship") && toolOn("authorship")),
      ],
    },
  ];
}
