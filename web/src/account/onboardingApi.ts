// The onboarding calls, under their own path as the server groups them (outside the
// shared endpoint registry).
import { apiClient, type Envelope } from "../core/api/apiClient.ts";

const ONBOARDING_PATH = "/v1/onboarding";

export interface OnboardingProgress {
  skipReasons?: unknown;
  [field: string]: unknown;
}

/** The writer's onboarding record; an empty record when the answer holds none. */
export async function fetchOnboardingProgress(signal?: AbortSignal): Promise<OnboardingProgress> {
  const res = await apiClient.get<Envelope<OnboardingProgress | null>>(ONBOARDING_PATH, { signal });
  return res.data?.data ?? {};
}
