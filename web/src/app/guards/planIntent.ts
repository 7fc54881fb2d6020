// The plan intent carried in a query ("?plan=pro&cycle=annual&source=..."), as the
// billing pages read it; the access guard keeps it when it routes through onboarding.

export interface PlanIntent {
  plan: "spark" | "pro" | "max";
  cycle: "monthly" | "annual" | null;
  source: string | null;
}

export function planIntentFrom(search: string): PlanIntent | null {
  const params = new URLSearchParams(search);
  const plan = params.get("plan");
  if (plan !== "spark" && plan !== "pro" && plan !== "max") return null;
  const cycleRaw = params.get("cycle");
  const cycle = cycleRaw === "monthly" || cycleRaw === "annual" ? cycleRaw : null;
  const sourceRaw = params.get("source")?.trim().toLowerCase() ?? "";
  const source = /^[a-z0-9][a-z0-9_-]{0,127}$/.test(sourceRaw) ? sourceRaw : null;
  return { plan, cycle, source };
}

export function onboardingUrlWithIntent(intent: PlanIntent): string {
  const params = new URLSearchParams({ plan: intent.plan });
  if (intent.cycle) params.set("cycle", intent.cycle);
  if (intent.source) params.set("source", intent.source);
  params.set("onboarding_intent", "1");
  return `/onboarding?${params.toString()}`;
}
