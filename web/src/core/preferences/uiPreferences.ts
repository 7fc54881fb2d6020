// The account's interface preferences kept by the server: which tool modules show the
// provider that served them, and whether answers show how long the provider took.
// Staff and testers turn these on; for everyone else the answer (or its absence) keeps
// them off, so a failed read shows nothing rather than an error.
import { useQuery } from "@tanstack/react-query";
import { z } from "zod";
import { apiClient, type Envelope } from "../api/apiClient.ts";
import { apiEndpoints } from "../api/apiEndpoints.ts";
import { queryKeys } from "../api/queryKeys.ts";
import { authStore } from "../session/authStore.ts";

const uiPreferencesSchema = z.object({
  showProviderBadges: z
    .object({ master: z.boolean().catch(false), modules: z.record(z.string(), z.boolean()).catch({}) })
    .catch({ master: false, modules: {} }),
  latencyDebug: z.boolean().catch(false),
});
export type UiPreferences = z.infer<typeof uiPreferencesSchema>;

export const NO_UI_PREFERENCES: UiPreferences = { showProviderBadges: { master: false, modules: {} }, latencyDebug: false };

/** Reads an answer leniently: a missing or malformed field counts as off. */
export function parseUiPreferences(data: unknown): UiPreferences {
  const parsed = uiPreferencesSchema.safeParse(data ?? {});
  return parsed.success ? parsed.data : NO_UI_PREFERENCES;
}

export async function fetchUiPreferences(): Promise<UiPreferences> {
  const { data } = await apiClient.get<Envelope<unknown>>(apiEndpoints.ui.preferences);
  return parseUiPreferences(data.data);
}

/** Whether a tool module shows its provider: the master switch and the module's own. */
export function showsProviderBadge(prefs: UiPreferences, module: string): boolean {
  return prefs.showProviderBadges.master && prefs.showProviderBadges.modules[module] === true;
}

export function useUiPreferences(): UiPreferences {
  const userId = authStore((s) => s.user?.id ?? null);
  const query = useQuery({
    queryKey: [...queryKeys.user.uiPrefs, userId],
    queryFn: fetchUiPreferences,
    enabled: userId !== null,
    staleTime: 5 * 60_000,
    retry: false,
  });
  return query.data ?? NO_UI_PREFERENCES;
}
