// Seams to other areas of the front end that the router and bootstrap call.
export function reportToErrorService(
  _error: unknown,
  _context: { tags?: Record<string, string>; extra?: Record<string, unknown>; level?: "error" | "warning" | "info" },
): void {}

export function useBrandInfo(): { name: string; defaultTitle: string; supportEmail: string; marketingUrl: string } {
  return { name: "Kestro", defaultTitle: "Kestro — Editor", supportEmail: "support@kestro.app", marketingUrl: "/" };
}

export interface AccessSnapshot {
  authReady: boolean;
  loading: boolean;
  authenticated: boolean;
  profile: import("./guards/accessDecision.ts").AccessProfile | null;
}

export function useAccessSnapshot(): AccessSnapshot {
  return { authReady: true, loading: false, authenticated: false, profile: null };
}

export function useOnboardingDeferred(_profile: AccessSnapshot["profile"]): boolean {
  return false;
}

export async function findLastOwnDocument(_signal: AbortSignal): Promise<{ id: string } | null> {
  return null;
}

import { QueryClient } from "@tanstack/react-query";
export const appQueryClient = new QueryClient();
