// The slash menu's editor side: it follows the trigger after every change, captures
// the menu's keys before the editor sees them, and runs a command in place of the
// typed "/query". What the menu shows is kept in one small store the menu renders.
import { Extension, type Editor } from "@tiptap/core";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { create } from "zustand";
import { t } from "../../core/i18n/t.ts";
import { findSlashTrigger, type SlashTrigger } from "./slashTrigger.ts";
import { SLASH_SCOPES, slashSections, type SlashCommand, type SlashScope } from "./slashCommands.ts";

interface SlashMenuState {
  editor: Editor | null;
  trigger: SlashTrigger | null;
  scope: SlashScope;
  highlight: number;
  /** The commands on offer (built-ins, then templates), set by the menu from flags and the catalogue. */
  commands: readonly SlashCommand[];
  /** A trigger the writer closed with Escape stays closed until they type elsewhere. */
  dismissedAt: number | null;
}

export const slashMenuStore = create<SlashMenuState>()(() => ({
  editor: null,
  trigger: null,
  scope: "suggested",
  highlight: 0,
  commands: [],
  dismissedAt: null,
}));

export function labelOf(c: SlashCommand): string {
  return c.literal ? c.label : t(c.label);
}

export function isOffered(c: SlashCommand, editor: Editor | null): boolean {
  return !c.available || (editor !== null && c.available(editor));
}

/** The commands in the order the menu lists them. */
export function visibleCommands(state: SlashMenuState = slashMenuStore.getState()): SlashCommand[] {
  if (!state.trigger) return [];
  return slashSections(state.commands, state.trigger.query, state.scope, labelOf, (c) => isOffered(c, state.editor)).flatMap((s) => s.commands);
}

function setTrigger(editor: Editor, trigger: SlashTrigger | null): void {
  const s = slashMenuStore.getState();
  if (s.editor !== editor && !trigger) return;
  if (trigger && s.dismissedAt === trigger.from) trigger = null;
  const same = s.editor === editor && s.trigger?.from === trigger?.from && s.trigger?.to === trigger?.to && s.trigger?.query === trigger?.query;
  if (same) return;
  const lost = !trigger;
  slashMenuStore.setState({
    editor,
    trigger,
    highlight: s.trigger?.query === trigger?.query ? s.highlight : 0,
    ...(lost ? { scope: "suggested" as SlashScope } : {}),
    ...(s.dismissedAt !== null && (!trigger || trigger.from !== s.dismissedAt) && !lost ? { dismissedAt: null } : {}),
  });
}

/** Deletes the typed "/query", closes the menu, and runs the command right after. */
export function runSlashCommandAt(editor: Editor, command: SlashCommand, trigger: SlashTrigger, tr?: Transaction): boolean {
  if (!isOffered(command, editor) || command.unavailableReason?.()) return false;
  // Inside an editor command the deletion joins that command's transaction.
  if (tr) tr.delete(trigger.from, trigger.to);
  else editor.view.dispatch(editor.state.tr.delete(trigger.from, trigger.to));
  slashMenuStore.setState({ trigger: null, scope: "suggested", highlight: 0 });
  queueMicrotask(() => {
    if (!editor.isDestroyed) command.run(editor, { query: trigger.query, trigger: { from: trigger.from, to: trigger.to } });
  });
  return true;
}

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    kestroSlashMenu: {
      openSlashMenu: () => ReturnType;
      closeSlashMenu: () => ReturnType;
      runSlashCommand: (key: string) => ReturnType;
    };
  }
}

export const SlashMenu = Extension.create({
  name: "kestroSlashMenu",
  addCommands() {
    return {
      openSlashMenu:
        () =>
        ({ editor }) => {
          slashMenuStore.setState({ dismissedAt: null });
          setTrigger(editor, findSlashTrigger(editor.state));
          return true;
        },
      closeSlashMenu:
        () =>
        ({ editor }) => {
          const s = slashMenuStore.getState();
          if (s.editor === editor) slashMenuStore.setState({ trigger: null, scope: "suggested", highlight: 0, dismissedAt: s.trigger?.from ?? null });
          return true;
        },
      runSlashCommand:
        (key) =>
        ({ editor, tr, dispatch }) => {
          const s = slashMenuStore.getState();
          const command = s.commands.find((c) => c.key === key);
          if (s.editor !== editor || !s.trigger || !command) return false;
          if (!dispatch) return isOffered(command, editor) && !command.unavailableReason?.();
          return runSlashCommandAt(editor, command, s.trigger, tr);
        },
    };
  },
  addProseMirrorPlugins() {
    const editor = this.editor;
    return [
      new Plugin({
        key: new PluginKey("kestroSlashMenu"),
        view: () => ({
          update(view, prev) {
            if (view.state.doc === prev.doc && view.state.selection.eq(prev.selection)) return;
            setTrigger(editor, view.editable ? findSlashTrigger(view.state) : null);
          },
          destroy() {
            if (slashMenuStore.getState().editor === editor) slashMenuStore.setState({ editor: null, trigger: null });
          },
        }),
        props: {
          handleKeyDown(_view, event) {
            const s = slashMenuStore.getState();
            if (s.editor !== editor || !s.trigger || event.isComposing) return false;
            const items = visibleCommands(s);
            switch (event.key) {
              case "ArrowDown":
                slashMenuStore.setState({ highlight: Math.min(items.length - 1, s.highlight + 1) });
                return true;
              case "ArrowUp":
                slashMenuStore.setState({ highlight: Math.max(0, s.highlight - 1) });
                return true;
              case "Tab": {
                if (s.trigger.query !== "") return false;
                const i = SLASH_SCOPES.indexOf(s.scope);
                const next = SLASH_SCOPES[(i + (event.shiftKey ? SLASH_SCOPES.length - 1 : 1)) % SLASH_SCOPES.length]!;
                slashMenuStore.setState({ scope: next, highlight: 0 });
                return true;
              }
              case "Enter": {
                const command = items[s.highlight];
                if (!command) return false;
                runSlashCommandAt(editor, command, s.trigger);
                return true;
              }
              case "Escape":
                editor.commands.closeSlashMenu();
                return true;
              default:
                return false;
            }
          },
        },
      }),
    ];
  },
});
