// The synonym popover's state: the word it is open on, with its range and sentence. The
// range follows the writer's edits and the popover closes when the word is gone.
import { create } from "zustand";
import type { Editor } from "@tiptap/core";
import { editorStore } from "../../editor/editorStore.ts";
import { synonymTarget } from "./rules.ts";

export interface PopoverTarget {
  word: string;
  from: number;
  to: number;
  context: string;
  trigger: string;
}

export const synonymPopoverStore = create<{ active: PopoverTarget | null; editor: Editor | null }>()(() => ({ active: null, editor: null }));

/** Opens the popover on the word at the selection; false (nothing happens) when there is none. */
export function openSynonymPopover(trigger: string, editor: Editor | null = editorStore.getState().editorInstance): boolean {
  if (!editor || editor.isDestroyed) return false;
  const target = synonymTarget(editor.state);
  if (!target) return false;
  synonymPopoverStore.setState({ active: { ...target, trigger }, editor });
  return true;
}

export function closeSynonymPopover(): void {
  if (synonymPopoverStore.getState().active) synonymPopoverStore.setState({ active: null, editor: null });
}

/** The open range carried through a document change; null when it collapsed. */
export function mapTarget(target: PopoverTarget, map: (pos: number, assoc: number) => number): PopoverTarget | null {
  const from = map(target.from, 1);
  const to = map(target.to, -1);
  return to > from ? { ...target, from, to } : null;
}
