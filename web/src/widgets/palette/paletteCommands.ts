// The palette's commands: the frame's own table, and the targets other areas provide
// when their tool exists (the export dialog, the bilingual autocomplete). A command
// whose target nobody provides is listed, disabled, with the reason.
import type { LucideIcon } from "lucide-react";
import {
  CreditCard,
  Download,
  FileText,
  FolderPlus,
  Info,
  Languages,
  LayoutTemplate,
  Search,
  Settings,
  ShieldCheck,
  SpellCheck,
  Tags,
} from "lucide-react";
import { create } from "zustand";
import type { HotkeyActionId } from "../../core/ui/hotkeys.ts";

export type PaletteCommandId =
  | "new_document"
  | "new_folder"
  | "open_settings"
  | "open_templates"
  | "go_billing"
  | "export_document"
  | "check_grammar"
  | "start_plagiarism"
  | "open_search"
  | "open_inspector"
  | "open_tags"
  | "treat_as_my_language";

export interface PaletteCommand {
  id: string;
  labelKey: string;
  keywords: readonly string[];
  icon: LucideIcon;
  /** A fixed shortcut shown as written ("⌘,"). */
  shortcut?: string;
  /** The hotkey whose current keys are shown. */
  hotkey?: HotkeyActionId;
  editorOnly: boolean;
  /** The tool that must not be "off". */
  module?: string;
  /** A command whose work lives in another area waits for that area to provide it. */
  providedElsewhere?: { missingKey: string };
}

export const PALETTE_COMMANDS: readonly PaletteCommand[] = [
  { id: "new_document", labelKey: "command.new_document", keywords: ["создать", "новый", "документ", "create", "new", "doc"], icon: FileText, editorOnly: false },
  { id: "new_folder", labelKey: "command.new_folder", keywords: ["папка", "создать", "folder", "new", "create"], icon: FolderPlus, editorOnly: false },
  { id: "open_settings", labelKey: "command.open_settings", keywords: ["настройки", "settings", "preferences", "конфигурация"], icon: Settings, shortcut: "⌘,", editorOnly: false },
  { id: "open_templates", labelKey: "command.open_templates", keywords: ["шаблоны", "templates", "template"], icon: LayoutTemplate, editorOnly: false, module: "templates" },
  { id: "go_billing", labelKey: "command.go_billing", keywords: ["оплата", "подписка", "план", "billing", "payment", "subscription", "upgrade"], icon: CreditCard, editorOnly: false },
  {
    id: "export_document",
    labelKey: "command.export_document",
    keywords: ["экспорт", "export", "download", "pdf", "docx", "скачать"],
    icon: Download,
    shortcut: "⌘⇧E",
    editorOnly: true,
    providedElsewhere: { missingKey: "palette.missing.export_dialog" },
  },
  { id: "check_grammar", labelKey: "command.check_grammar", keywords: ["грамматика", "grammar", "ошибки", "spell", "errors"], icon: SpellCheck, editorOnly: true, module: "grammar" },
  { id: "start_plagiarism", labelKey: "command.start_plagiarism", keywords: ["плагиат", "plagiarism", "проверка", "check", "originality"], icon: ShieldCheck, editorOnly: true, module: "plagiarism" },
  { id: "open_search", labelKey: "command.open_search", keywords: ["поиск", "search", "find", "найти"], icon: Search, editorOnly: false },
  { id: "open_inspector", labelKey: "command.open_inspector", keywords: ["инспектор", "inspector", "info", "детали", "metadata", "history", "версии"], icon: Info, editorOnly: true, module: "inspector" },
  { id: "open_tags", labelKey: "command.open_tags", keywords: ["теги", "tags", "метки", "label", "facet"], icon: Tags, editorOnly: false, module: "tags" },
  {
    id: "treat_as_my_language",
    labelKey: "command.treat_as_my_language",
    keywords: ["language", "native", "translate", "bilingual", "my language", "язык", "родной", "перевести", "idioma", "lengua", "母语"],
    icon: Languages,
    hotkey: "treatAsMyLanguage",
    editorOnly: true,
    providedElsewhere: { missingKey: "palette.missing.bilingual_autocomplete" },
  },
];

/** The module each module-opening command opens in the right panel. */
export const MODULE_OF_COMMAND: Partial<Record<string, string>> = {
  open_templates: "templates",
  check_grammar: "grammar",
  start_plagiarism: "plagiarism",
  open_inspector: "inspector",
  open_tags: "tags",
};

interface ProvidedState {
  targets: Record<string, () => void>;
  /** Commands other areas add when they land (label key, keywords, their own run). */
  extra: PaletteCommand[];
}

const providedStore = create<ProvidedState>()(() => ({ targets: {}, extra: [] }));

/**
 * Another area provides the work of a command of the table ("export_document" runs
 * its dialog). Returns the withdrawal, for the area's teardown.
 */
export function providePaletteCommandTarget(id: PaletteCommandId, run: () => void): () => void {
  providedStore.setState((s) => ({ targets: { ...s.targets, [id]: run } }));
  return () =>
    providedStore.setState((s) => {
      if (s.targets[id] !== run) return s;
      const { [id]: _gone, ...rest } = s.targets;
      return { targets: rest };
    });
}

/** Another area adds a command of its own (the assistant, translation, comments...). */
export function registerPaletteCommand(command: PaletteCommand, run: () => void): () => void {
  const withdraw = providePaletteCommandTarget(command.id as PaletteCommandId, run);
  providedStore.setState((s) => ({ extra: [...s.extra.filter((c) => c.id !== command.id), { ...command, providedElsewhere: { missingKey: "" } }] }));
  return () => {
    withdraw();
    providedStore.setState((s) => ({ extra: s.extra.filter((c) => c.id !== command.id) }));
  };
}

export function useProvidedCommands(): ProvidedState {
  return providedStore();
}

export function providedTarget(id: string): (() => void) | undefined {
  return providedStore.getState().targets[id];
}
