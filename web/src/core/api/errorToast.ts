// Where failed mutations report to the user. The toast queue installs itself here at
// start; until then (and in tests) failures are only logged.
export interface ErrorToast {
  title?: string;
  message: string;
}

type ToastSink = (toast: ErrorToast) => void;
let sink: ToastSink | null = null;

export function setErrorToastSink(next: ToastSink | null): void {
  sink = next;
}

export function showErrorToast(toast: ErrorToast): void {
  if (sink) sink(toast);
  else console.warn("[toast]", toast.title ?? "", toast.message);
}
