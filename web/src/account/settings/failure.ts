// How a failed settings change is told: an error toast with the failure's own message,
// or a fallback when it has none.
import { showErrorToast } from "../../core/api/errorToast.ts";

export function messageOf(error: unknown): string | null {
  return error instanceof Error && error.message ? error.message : null;
}

export function toastFailure(title: string, error: unknown, fallback: string): void {
  showErrorToast({ title, message: messageOf(error) ?? fallback });
}
