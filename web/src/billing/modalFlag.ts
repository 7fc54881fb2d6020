// An open flag for one of this area's dialogs that also counts as a blocking overlay
// while set, so the editor keeps the caret out. Setting and clearing go together,
// and sign-out clears it, so no way out can leave the caret locked out.
import type { StoreApi, UseBoundStore } from "zustand";
import { registerSignOutCleanup } from "../core/session/signOutCleanup.ts";
import { blockingOverlayStore } from "../ui/blockingOverlays.ts";
import { releaseFocus } from "../core/ui/dialogs.ts";

export function modalFlag<S extends { isOpen: boolean }>(store: UseBoundStore<StoreApi<S>>) {
  function open(fields: Omit<Partial<S>, "isOpen">): void {
    releaseFocus();
    if (!store.getState().isOpen) blockingOverlayStore.getState().openBlockingOverlay();
    store.setState({ ...fields, isOpen: true } as Partial<S>);
  }
  function close(): void {
    if (!store.getState().isOpen) return;
    store.setState({ isOpen: false } as Partial<S>);
    blockingOverlayStore.getState().closeBlockingOverlay();
  }
  registerSignOutCleanup(close);
  return { open, close };
}
