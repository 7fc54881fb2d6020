// Toasts raised by the API and session layers (failed mutations, sign-in failures).
import { addNotification } from "../ui/toastStore.ts";

export interface ErrorToast {
  type?: "error" | "info" | "success";
  title?: string;
  message: string;
}

export function showErrorToast(toast: ErrorToast): void {
  addNotification({
    type: toast.type ?? "error",
    title: toast.title ?? toast.message,
    message: toast.title ? toast.message : undefined,
  });
}

export function showInfoToast(toast: Omit<ErrorToast, "type">): void {
  showErrorToast({ ...toast, type: "info" });
}
