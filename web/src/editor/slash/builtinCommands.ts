// The built-in slash commands, in menu order. Labels and hints are catalogue keys.
import type { Editor } from "@tiptap/core";
import { t } from "../../core/i18n/t.ts";
import { openTool } from "../chrome/toolActions.ts";
import { registeredModule } from "../../core/features/moduleRegistry.ts";
import { openCrossReferencePicker } from "../xref/xrefEvents.ts";
import { insertEquation } from "../math/insertEquation.ts";
import { pickImageFile } from "../images/pickImage.ts";
import { openCitationPicker } from "../citations/citationPickerStore.ts";
import { requestDraftWizard } from "../../core/ui/draftWizardStore.ts";
import { runtimeConfigStore } from "../../core/flags/runtimeConfig.ts";
import type { SlashCommand, TemplateSummary } from "./slashCommands.ts";
import { templateKeywords } from "./slashCommands.ts";
import { hotkeyDisplayTokens, hotkeyLabel, isApplePlatform, normalizeHotkey } from "../../core/ui/hotkeys.ts";
import { hotkeyStore } from "../../core/ui/hotkeyStore.ts";

/** The inline composer's keys as the writer set them. */
function composerKeys(): string {
  return (hotkeyStore.getState().hotkeys as Partial<Record<string, string>>).inlineComposer ?? "Mod+Shift+K";
}

/** The key-down a hotkey stands for, as the keyboard would send it on this platform. */
export function hotkeyEvent(hotkey: string, apple = isApplePlatform()): KeyboardEventInit | null {
  const normal = normalizeHotkey(hotkey);
  if (normal === "") return null;
  const parts = normal.split("+");
  // "Mod++" ends in an empty part for its "+" key.
  const key = normal.endsWith("++") ? "+" : parts[parts.length - 1]!;
  const mods = new Set(parts.slice(0, normal.endsWith("++") ? -2 : -1));
  const shift = mods.has("Shift");
  const code = /^[A-Z]$/.test(key) ? `Key${key}` : /^[0-9]$/.test(key) ? `Digit${key}` : "";
  return {
    key: key.length === 1 && !shift ? key.toLowerCase() : key,
    code,
    metaKey: apple && mods.has("Mod"),
    ctrlKey: !apple && mods.has("Mod"),
    shiftKey: shift,
    altKey: mods.has("Alt"),
    bubbles: true,
    cancelable: true,
  };
}

/** Sends the hotkey to the window, where the tool that owns it listens. */
function pressHotkey(hotkey: string): void {
  const init = hotkeyEvent(hotkey);
  if (init) window.dispatchEvent(new KeyboardEvent("keydown", init));
}

/** Template commands open the templates panel; until it exists they say so instead of doing nothing. */
const templatesPanelMissing = () =>
  registeredModule("templates") ? null : t("layout.not_built_control", { control: t("module.templates") });

function block(key: string, keywords: string[] | undefined, run: (editor: Editor) => void): SlashCommand {
  return { key, label: `editor.slash.${key}.label`, hint: `editor.slash.${key}.hint`, group: "blocks", keywords, run: (editor) => run(editor) };
}

function tool(key: string, keywords: string[], run: SlashCommand["run"], unavailableReason?: () => string | null): SlashCommand {
  return { key, label: `editor.slash.${key}.label`, hint: `editor.slash.${key}.hint`, group: "modules", keywords, run, unavailableReason };
}

export function builtinSlashCommands(): SlashCommand[] {
  return [
    block("h1", ["heading", "h1"], (e) => e.chain().focus().toggleHeading({ level: 1 }).run()),
    block("h2", ["heading", "h2"], (e) => e.chain().focus().toggleHeading({ level: 2 }).run()),
    block("h3", ["heading", "h3"], (e) => e.chain().focus().toggleHeading({ level: 3 }).run()),
    block("bullet", ["ul", "list"], (e) => e.chain().focus().toggleBulletList().run()),
    block("number", ["ol", "ordered"], (e) => e.chain().focus().toggleOrderedList().run()),
    block("quote", undefined, (e) => e.chain().focus().toggleBlockquote().run()),
    block("code", ["pre"], (e) => e.chain().focus().toggleCodeBlock().run()),
    block("hr", ["rule", "divider", "separator"], (e) => e.chain().focus().setHorizontalRule().run()),
    block("table", ["table", "grid", "rows", "columns"], (e) => e.chain().focus().insertTable({ rows: 3, cols: 3, withHeaderRow: true }).run()),
    tool("draft", ["draft", "generate", "wizard", "essay", "write", "outline"], () => requestDraftWizard(), () =>
      runtimeConfigStore.getState().config?.draftsEnabled === false ? t("draft.wizard.off") : null,
    ),
    block("ref", ["reference", "crossref", "figure", "table", "section", "ref"], () => openCrossReferencePicker()),
    block("equation", ["equation", "math", "formula", "latex", "katex"], (e) => insertEquation(e)),
    block("footnote", ["footnote", "note", "reference", "endnote"], (e) => void e.chain().focus().addFootnote().run()),
    block("image", ["image", "photo", "picture", "figure", "screenshot"], (e) => pickImageFile(e)),
    tool("translate", ["translate", "lang"], () => openTool("translate")),
    tool("paraphrase", ["rewrite"], () => openTool("paraphrase")),
    tool("grammar", ["grammar", "check"], () => openTool("grammar")),
    { ...tool("ai", ["cowriter", "edit", "ai"], () => pressHotkey(composerKeys())), hintParams: () => ({ keys: hotkeyLabel(hotkeyDisplayTokens(composerKeys())) }) },
    tool("cite", ["citation", "reference"], () => openCitationPicker()),
    tool("bibliography", ["bibliography", "references", "works cited", "sources"], (e) => void e.chain().focus().insertBibliography().run()),
  ];
}

/** Tool commands whose module flag can switch them off. */
export const FLAGGED_SLASH_KEYS = ["translate", "paraphrase", "grammar"];

export function templateSlashCommands(templates: readonly TemplateSummary[]): SlashCommand[] {
  return templates.map((tpl) => ({
    key: `template:${tpl.id}`,
    label: tpl.name,
    hint: tpl.subcategory || tpl.category || "",
    literal: true,
    group: "templates",
    keywords: templateKeywords(tpl),
    run: () => openTool("templates"),
    unavailableReason: templatesPanelMissing,
  }));
}

/** The menu's commands: built-ins less those whose module is off, then the templates. */
export function slashCatalogue(modulesOff: readonly string[], templates: readonly TemplateSummary[]): SlashCommand[] {
  return [...builtinSlashCommands().filter((c) => !modulesOff.includes(c.key)), ...templateSlashCommands(templates)];
}
