// The toasts on screen: reporting from anywhere goes through `addNotification`; the
// queue's rules live in toastQueue.ts.
import { create } from "zustand";
import { createToastQueue, type Toast, type ToastInput } from "./toastQueue.ts";

interface ToastState {
  notifications: Toast[];
  addNotification: (toast: ToastInput) => string | null;
  removeNotification: (id: string) => void;
  clearNotifications: () => void;
}

export const toastStore = create<ToastState>()((set, get) => {
  const queue = createToastQueue({ get: () => get().notifications, set: (notifications) => set({ notifications }) });
  return {
    notifications: [],
    addNotification: (toast) => queue.add(toast),
    removeNotification: (id) => queue.remove(id),
    clearNotifications: () => queue.clear(),
  };
});

/** Shorthand for reporting from anywhere: `addNotification({type: "success", title: t(...)})`. */
export function addNotification(toast: ToastInput): string | null {
  return toastStore.getState().addNotification(toast);
}
