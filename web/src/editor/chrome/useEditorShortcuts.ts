// The editor's keyboard shortcuts, on the window while the document is on screen:
// find, the writing tools' panels, the layout toggles, and the save keys swallowed
// (saving is automatic; the browser's own save dialog would only confuse). Keys typed
// into a text field, list or select, or while an input method composes, are left alone.
import { useEffect, useRef } from "react";
import type { Editor } from "@tiptap/core";
import { hotkeyFromEvent, normalizeHotkey } from "../../core/ui/hotkeys.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { useToolFlags } from "../../core/flags/hooks.ts";
import type { ModuleState } from "../../core/flags/moduleFlags.ts";
import { openFind, selectedText } from "./find.ts";
import { keysFor, MODULE_ACTIONS, openTool, toggleTool } from "./toolActions.ts";
import { openCitationPicker, setCitationsActiveTab } from "../citations/citationPickerStore.ts";
import { runToolAction } from "./chromeSlots.ts";

/** A target that takes typed text other than the editor: a field, a list or a select. */
function isOtherField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.closest(".ProseMirror")) return false;
  const tag = target.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT" || target.getAttribute("role") === "listbox" || target.closest("[role=listbox]")) return true;
  if (tag === "INPUT") return !["button", "checkbox", "radio", "submit", "reset", "range"].includes((target as HTMLInputElement).type);
  return target.isContentEditable;
}

/** The action a key event presses, or null. */
export function pressedAction(event: KeyboardEvent, actions: readonly string[]): string | null {
  const pressed = hotkeyFromEvent(event);
  if (pressed === "") return null;
  for (const action of actions) if (normalizeHotkey(keysFor(action)) === pressed) return action;
  return null;
}

const ACTIONS = [
  "save",
  "findInText",
  "toggleSidebar",
  "toggleRightPanel",
  "toggleZenMode",
  "openTranslator",
  "openParaphrase",
  "shortenSelection",
  "runGrammarCheck",
  "openAiCheck",
  "openCitationPicker",
  "openReferences",
  "openCowriter",
  "continueExpand",
  "focusCowriter",
  "openAuthorship",
  "addToChat",
  "openSynonyms",
] as const;

/** Retries for up to 12 frames until the assistant's composer exists, then puts the caret at its end. */
function focusComposer(tries = 12): void {
  const composer = document.querySelector<HTMLTextAreaElement | HTMLElement>("[data-cowriter-composer]");
  if (composer) {
    composer.focus();
    if (composer instanceof HTMLTextAreaElement) composer.setSelectionRange(composer.value.length, composer.value.length);
    return;
  }
  if (tries > 0) requestAnimationFrame(() => focusComposer(tries - 1));
}

export function runEditorAction(action: string, editor: Editor | null, toolFlag: (tool: string) => ModuleState | undefined = () => "on"): boolean {
  switch (action) {
    case "save":
      return true;
    case "findInText":
      openFind(editor ? selectedText(editor) : "");
      return true;
    case "toggleSidebar":
      uiStore.getState().toggleSidebar();
      return true;
    case "toggleRightPanel":
      uiStore.getState().toggleRightPanel();
      return true;
    case "toggleZenMode":
      uiStore.getState().toggleZenMode();
      return true;
    case "openAuthorship":
      toggleTool("authorship");
      return true;
    case "focusCowriter":
    case "addToChat":
      openTool("cowriter");
      // The assistant takes the selection as the passage the chat is about.
      if (action === "addToChat") runToolAction("addToChat", editor);
      focusComposer();
      return true;
    case "openCitationPicker":
      if (toolFlag("citations") === "off") return false;
      openCitationPicker();
      return true;
    case "openReferences":
      if (toolFlag("citations") === "off") return false;
      setCitationsActiveTab("refs");
      openTool("citations");
      return true;
    case "openSynonyms":
      // Only in an editor the writer can change; without the popover the key stays the writer's.
      if (toolFlag("paraphrase") === "off" || !editor?.isEditable) return false;
      return runToolAction("openSynonyms", editor) ?? false;
    default: {
      const moduleId = MODULE_ACTIONS[action];
      if (!moduleId || toolFlag(moduleId) === "off") return false;
      openTool(moduleId);
      // The tool takes what it needs from the editor (the selection, a mode) once its panel is asked for.
      runToolAction(action, editor);
      return true;
    }
  }
}

const TOOLS = [...new Set(Object.values(MODULE_ACTIONS))];

export function useEditorShortcuts(editor: Editor | null, active: boolean): void {
  const { flags } = useToolFlags(TOOLS);
  const flagsRef = useRef(flags);
  flagsRef.current = flags;
  useEffect(() => {
    if (!active) return;
    // Before the editor's own keys: the editor binds some of the same keys to formatting
    // (Ctrl+Shift+E centres, Ctrl+Shift+S strikes through, Ctrl+Shift+H highlights,
    // Ctrl+Shift+B quotes), which the toolbar offers anyway; the writer's tool keys win.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing || event.keyCode === 229) return;
      if (isOtherField(event.target)) return;
      const action = pressedAction(event, ACTIONS);
      if (action && runEditorAction(action, editor, (tool) => flagsRef.current[tool])) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [editor, active]);
}
