// What a checkout sells, and the idempotency scope of each purchase.

export type BillingCycle = "monthly" | "annual";
export type CheckoutPlan = "spark" | "pro" | "max";

export type CheckoutItem =
  | { type: "plan"; plan: CheckoutPlan; cycle: BillingCycle }
  | { type: "word_pack"; packId: string; words: number; priceUsd: number; ttlDays?: number }
  | { type: "research_pack"; packId: string; runs: number; priceUsd: number; ttlDays?: number }
  | { type: "page_pack"; packId: string; pages: number; priceUsd: number; ttlDays?: number }
  | { type: "deadline_pass"; passId: string; days: number; priceUsd: number };

/** One purchase: a repeated request in this scope is the same checkout on the server. */
export function checkoutScope(item: CheckoutItem): string {
  switch (item.type) {
    case "plan":
      return `subscription:${item.plan}:${item.cycle}`;
    case "word_pack":
    case "research_pack":
    case "page_pack":
      return `${item.type}:${item.packId}`;
    case "deadline_pass":
      return `deadline_pass:${item.passId}`;
  }
}
