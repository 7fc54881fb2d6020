// Deadline passes: a few days of Rurov without a subscription. Which pass is offered
// to whom, and the queries behind the offer.
import { useQuery } from "@tanstack/react-query";
import { queryKeys } from "../core/api/queryKeys.ts";
import { authStore } from "../core/session/authStore.ts";
import type { UserProfile } from "../core/session/userProfile.ts";
import { fetchDeadlinePasses, type DeadlinePass } from "./billingApi.ts";
import { normalizePlan } from "./plans.ts";
import { useBillingSwitches } from "./switches.ts";

export const ONE_DAY_PASS = "pass_1d";

export interface PassOffer {
  pass: DeadlinePass;
  /** The writer is on a pass already; buying adds days to it. */
  extendsPass: boolean;
}

type PassProfile = Pick<UserProfile, "plan" | "subscription" | "accessSource"> | null;

function hasSubscription(profile: PassProfile): boolean {
  return Boolean(profile?.subscription?.status);
}

export function deadlinePassOffer(passes: readonly DeadlinePass[], profile: PassProfile, checkoutEnabled: boolean): PassOffer | null {
  if (!checkoutEnabled || !profile || hasSubscription(profile)) return null;
  const plan = normalizePlan(profile.plan);
  const onPass = plan === "spark" && profile.accessSource === "deadline_pass";
  if (plan !== "free" && !onPass) return null;
  const pass = passes.find((p) => p.available && p.id !== ONE_DAY_PASS);
  return pass ? { pass, extendsPass: onPass } : null;
}

/** The one-day pass, for free writers without a subscription. */
export function oneDayPassOffer(passes: readonly DeadlinePass[], profile: PassProfile): DeadlinePass | null {
  if (!profile || hasSubscription(profile) || normalizePlan(profile.plan) !== "free") return null;
  return passes.find((p) => p.id === ONE_DAY_PASS && p.available) ?? null;
}

function useDeadlinePasses(): DeadlinePass[] {
  const signedIn = authStore((s) => s.isAuthenticated);
  const { data } = useQuery({
    queryKey: queryKeys.billing.deadlinePass,
    queryFn: fetchDeadlinePasses,
    staleTime: 60_000,
    retry: false,
    enabled: signedIn,
  });
  return data ?? [];
}

export function useDeadlinePassOffer(): PassOffer | null {
  const passes = useDeadlinePasses();
  const user = authStore((s) => s.user);
  const { checkoutEnabled } = useBillingSwitches();
  return deadlinePassOffer(passes, user, checkoutEnabled);
}

export function useOneDayPass(): DeadlinePass | null {
  const passes = useDeadlinePasses();
  const user = authStore((s) => s.user);
  return oneDayPassOffer(passes, user);
}
