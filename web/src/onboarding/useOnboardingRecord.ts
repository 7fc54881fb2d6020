// The writer's onboarding record, read once per page and updated from every answer.
import { useQuery } from "@tanstack/react-query";
import { queryKeys } from "../core/api/queryKeys.ts";
import { fetchOnboardingRecord } from "./onboardingApi.ts";

export function useOnboardingRecord(enabled = true) {
  return useQuery({
    queryKey: queryKeys.onboarding.progress,
    queryFn: ({ signal }) => fetchOnboardingRecord(signal),
    enabled,
    staleTime: Infinity,
    retry: false,
    refetchOnWindowFocus: false,
  });
}
