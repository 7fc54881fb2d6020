// The query cache of the whole page.
import { MutationCache, QueryClient } from "@tanstack/react-query";
import { isApiError, isGateRefusal } from "./apiError.ts";
import { showErrorToast } from "./errorToast.ts";
import { t } from "../i18n/t.ts";

function mutationFailureText(error: unknown): string {
  if (isApiError(error) && typeof error.body === "object" && error.body !== null) {
    const inner = (error.body as { error?: unknown }).error;
    if (typeof inner === "object" && inner !== null) {
      const message = (inner as { message?: unknown }).message;
      if (typeof message === "string") return message;
    }
  }
  return t("common.action_failed");
}

export function shouldRetryQuery(failureCount: number, error: unknown): boolean {
  if (isApiError(error) && error.status >= 1 && error.status <= 499) return false;
  return failureCount < 3;
}

export function createQueryClient(): QueryClient {
  return new QueryClient({
    mutationCache: new MutationCache({
      onError(error, _variables, _context, mutation) {
        if (mutation.options.onError) return;
        if (mutation.meta?.skipGlobalErrorToast) return;
        if (isGateRefusal(error)) return;
        showErrorToast({ message: mutationFailureText(error) });
      },
    }),
    defaultOptions: {
      queries: {
        staleTime: 5 * 60_000,
        gcTime: 30 * 60_000,
        refetchOnWindowFocus: false,
        retry: shouldRetryQuery,
      },
      mutations: { retry: false },
    },
  });
}

export const queryClient = createQueryClient();
