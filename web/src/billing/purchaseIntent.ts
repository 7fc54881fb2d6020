// A chosen plan or pack carried through sign-in, onboarding and checkout as query
// parameters, and the addresses that carry it.

export interface PlanIntent {
  plan: "spark" | "pro" | "max";
  cycle: "monthly" | "annual" | null;
  source: string | null;
}

const SOURCE = /^[a-z0-9][a-z0-9_-]{0,127}$/;

/** Reads `plan`, `cycle` and `source` of a query; null without a paid plan. */
export function planIntentFrom(search: string | URLSearchParams): PlanIntent | null {
  const params = typeof search === "string" ? new URLSearchParams(search) : search;
  const plan = params.get("plan");
  if (plan !== "spark" && plan !== "pro" && plan !== "max") return null;
  const cycleRaw = params.get("cycle");
  const cycle = cycleRaw === "monthly" || cycleRaw === "annual" ? cycleRaw : null;
  const sourceRaw = params.get("source")?.trim().toLowerCase() ?? "";
  return { plan, cycle, source: SOURCE.test(sourceRaw) ? sourceRaw : null };
}

export interface PlanUrlOptions {
  target: "checkout" | "billing";
  throughOnboarding?: boolean;
  onboardingIntent?: boolean;
  trialIntent?: boolean;
}

export function planUrl(intent: PlanIntent | null, options: PlanUrlOptions): string {
  const path = options.throughOnboarding ? "/onboarding" : `/${options.target}`;
  if (!intent) return path;
  const params = new URLSearchParams({ plan: intent.plan });
  if (intent.cycle) params.set("cycle", intent.cycle);
  if (intent.source) params.set("source", intent.source);
  if (options.onboardingIntent) params.set("onboarding_intent", "1");
  else if (options.trialIntent || options.throughOnboarding) params.set("trial_intent", "1");
  return `${path}?${params.toString()}`;
}

export const PACK_IDS = [
  "words_10k",
  "words_25k",
  "words_40k",
  "research_10",
  "research_25",
  "research_40",
  "pass_7d",
] as const;
export type PackId = (typeof PACK_IDS)[number];

/** A known pack id from a pack or plan parameter; "deadline_pass" as a plan means the week pass. */
export function packIdFrom(text: string | null | undefined): PackId | null {
  const value = text?.trim().toLowerCase() ?? "";
  if (value === "deadline_pass") return "pass_7d";
  return (PACK_IDS as readonly string[]).includes(value) ? (value as PackId) : null;
}

function packFragment(text: string): string {
  if (text.includes("research")) return "#research-packs";
  if (text.startsWith("pass")) return "#deadline-pass";
  if (text.includes("page") || text.includes("plagiarism") || text.includes("similarity")) return "#page-packs";
  return "#word-packs";
}

export function packUrl(pack: string, options: { target: "checkout" | "billing"; source?: string | null }): string {
  const id = packIdFrom(pack);
  const source = options.source ? options.source.slice(0, 128) : null;
  if (options.target === "checkout" && id) {
    const params = new URLSearchParams({ pack: id });
    if (source) params.set("source", source);
    return `/checkout?${params.toString()}`;
  }
  const query = source ? `?${new URLSearchParams({ source }).toString()}` : "";
  return `/billing${query}${packFragment(pack.trim().toLowerCase())}`;
}
