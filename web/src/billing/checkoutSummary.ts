// The checkout dialog's prices: the catalogue's reference price in USD until the
// provider reports the order, then the provider's own amounts (tax included), which
// are what the writer pays.
import type { OrderSummary } from "./checkoutEmbed.ts";
import type { CheckoutItem } from "./checkoutItem.ts";
import { planInfo } from "./plans.ts";

const FIELDS = ["currency", "finalTotalCurrency", "finalTotal", "total", "subTotal", "discount", "tax"] as const;

/** Later breakdowns refine earlier ones: a missing or null field keeps what was known. */
export function mergeSummary(previous: OrderSummary | null, next: OrderSummary): OrderSummary {
  const merged: OrderSummary = { ...(previous ?? {}) };
  for (const field of FIELDS) {
    const value = next[field];
    if (value === null || value === undefined) continue;
    if (field === "currency" || field === "finalTotalCurrency") {
      if (typeof value === "string") merged[field] = value;
    } else if (typeof value === "number" && Number.isFinite(value)) merged[field] = value;
  }
  return merged;
}

/** "US$34", "US$12.50": whole amounts without decimals. */
export function referenceUsd(amount: number): string {
  return `US$${Number.isInteger(amount) ? String(amount) : amount.toFixed(2)}`;
}

export function referencePriceUsd(item: CheckoutItem): number {
  if (item.type === "plan") {
    const info = planInfo(item.plan);
    return item.cycle === "annual" ? info.annualUsd : info.monthlyUsd;
  }
  return item.priceUsd;
}

function fractionDigits(currency: string): number {
  try {
    return new Intl.NumberFormat("en", { style: "currency", currency }).resolvedOptions().maximumFractionDigits ?? 2;
  } catch {
    return 2;
  }
}

/** Minor units as money in the interface language ("$40.80", "40,80 $"). */
export function formatMinor(minor: number, currency: string, locale: string): string {
  const amount = minor / 10 ** fractionDigits(currency);
  try {
    return new Intl.NumberFormat(locale, { style: "currency", currency }).format(amount);
  } catch {
    return `${amount.toFixed(2)} ${currency}`;
  }
}

export interface PriceView {
  kind: "reference" | "provider";
  headline: string;
  /** Annual plans: the yearly amount under the monthly headline. */
  yearly: string | null;
  rows: {
    subtotal: string | null;
    discount: string | null;
    /** null: not known yet ("Calculated from your address" once a breakdown came). */
    tax: string | null;
    total: string;
  };
}

export function priceView(item: CheckoutItem, summary: OrderSummary | null, locale: string): PriceView {
  const annual = item.type === "plan" && item.cycle === "annual";
  const reference = referencePriceUsd(item);
  if (!summary) {
    const text = referenceUsd(reference);
    return {
      kind: "reference",
      headline: annual ? referenceUsd(Math.round((reference / 12) * 100) / 100) : text,
      yearly: annual ? text : null,
      rows: { subtotal: text, discount: null, tax: null, total: text },
    };
  }
  const currency = summary.finalTotalCurrency ?? summary.currency ?? "USD";
  const money = (minor: number) => formatMinor(minor, currency, locale);
  const totalMinor = summary.finalTotal ?? summary.total ?? Math.round(reference * 100);
  return {
    kind: "provider",
    headline: money(annual ? Math.round(totalMinor / 12) : totalMinor),
    yearly: annual ? money(totalMinor) : null,
    rows: {
      subtotal: typeof summary.subTotal === "number" ? money(summary.subTotal) : null,
      discount: summary.discount ? `−${money(Math.abs(summary.discount))}` : null,
      tax: typeof summary.tax === "number" ? money(summary.tax) : null,
      total: money(totalMinor),
    },
  };
}
