// Render errors go to error reporting once per error object, however many boundaries see them.
import { reportToErrorService } from "./deps.ts";

const reported = new WeakSet<object>();

export function reportRenderError(error: unknown, context: { boundary: string; componentStack?: string | null }): void {
  try {
    if (error !== null && typeof error === "object") {
      if (reported.has(error)) return;
      reported.add(error);
    }
    reportToErrorService(error, {
      tags: { boundary: context.boundary },
      extra: context.componentStack ? { componentStack: context.componentStack } : undefined,
    });
  } catch {
    // Reporting must never break the page it reports on.
  }
}
