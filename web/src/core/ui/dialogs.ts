// A dialog's open state belongs to the feature that shows it: the feature defines
// the dialog once, its component declares itself while mounted, and the controls that
// open it act only while it is mounted. A control whose dialog is not built stays
// visible and disabled and says so; an open flag with no dialog mounted holds nothing
// on screen, so the editor's caret rule ignores it.
import { useEffect } from "react";
import { create, type StoreApi, type UseBoundStore } from "zustand";

interface DialogState<P> {
  open: boolean;
  props: P | null;
  /** What had focus when the dialog opened (the editor, a field), for a way out that gives it back. */
  returnFocus: HTMLElement | null;
  /** How many instances of the dialog's component are mounted. */
  mounted: number;
}

export interface Dialog<P = undefined> {
  readonly id: string;
  readonly store: UseBoundStore<StoreApi<DialogState<P>>>;
  open(props?: P): void;
  close(): void;
}

const dialogs = new Set<Dialog<never>>();

/** Takes keyboard focus away from a field or the editor before a dialog opens over it. */
export function releaseFocus(): void {
  if (typeof document === "undefined") return;
  const active = document.activeElement;
  if (active instanceof HTMLElement && active !== document.body) active.blur();
}

export function defineDialog<P = undefined>(id: string): Dialog<P> {
  const store = create<DialogState<P>>()(() => ({ open: false, props: null, returnFocus: null, mounted: 0 }));
  const dialog: Dialog<P> = {
    id,
    store,
    open(props) {
      const active = typeof document === "undefined" ? null : document.activeElement;
      const returnFocus = store.getState().open ? store.getState().returnFocus : active instanceof HTMLElement && active !== document.body ? active : null;
      releaseFocus();
      store.setState({ open: true, props: props ?? null, returnFocus });
    },
    close() {
      store.setState({ open: false, props: null, returnFocus: null });
    },
  };
  dialogs.add(dialog as unknown as Dialog<never>);
  return dialog;
}

/** Called by the dialog's component: the dialog counts as built while it is mounted. */
export function useDialogMounted(dialog: Dialog<never> | Dialog<unknown> | Dialog<undefined>): void {
  const store = dialog.store as UseBoundStore<StoreApi<DialogState<unknown>>>;
  useEffect(() => {
    store.setState((s) => ({ mounted: s.mounted + 1 }));
    return () => store.setState((s) => ({ mounted: Math.max(0, s.mounted - 1), ...(s.mounted <= 1 ? { open: false, props: null, returnFocus: null } : {}) }));
  }, [store]);
}

/** Whether a control may open the dialog: its component is mounted. */
export function useDialogAvailable(dialog: { store: UseBoundStore<StoreApi<{ mounted: number }>> }): boolean {
  return dialog.store((s) => s.mounted > 0);
}

export function isDialogAvailable(dialog: { store: StoreApi<{ mounted: number }> }): boolean {
  return dialog.store.getState().mounted > 0;
}

/** A dialog is open and on screen: some defined dialog is open with its component mounted. */
export function isAnyDialogShown(): boolean {
  for (const dialog of dialogs) {
    const { open, mounted } = dialog.store.getState();
    if (open && mounted > 0) return true;
  }
  return false;
}
