// The checkout calls: a provider checkout session for any item, under its request key;
// the verification of a checkout return; the billing portal.
import { z } from "zod";
import { analyticsClientId } from "../core/analytics/analytics.ts";
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { isApiError } from "../core/api/apiError.ts";
import { catalogues } from "../core/i18n/t.ts";
import { checkoutScope, type CheckoutItem } from "./checkoutItem.ts";
import { checkoutRequestKeys } from "./checkoutRequestKeys.ts";

export interface CheckoutAnswer {
  checkoutUrl: string | null;
  /** The server switched the plan without a payment page. */
  planChanged: boolean;
}

export interface CheckoutRequestOptions {
  /** A fresh request key replaces the stored one (a new session after an expired link). */
  renew?: boolean;
  /** Switching the cycle of an open plan checkout. */
  cycleSwitch?: boolean;
}

function record(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function endpointAndBody(item: CheckoutItem): [string, Record<string, unknown>] {
  switch (item.type) {
    case "plan":
      return [apiEndpoints.billing.checkout, { plan: item.plan, cycle: item.cycle }];
    case "word_pack":
      return [apiEndpoints.billing.wordPackCheckout, { packId: item.packId }];
    case "research_pack":
      return [apiEndpoints.billing.researchPackCheckout, { packId: item.packId }];
    case "page_pack":
      return [apiEndpoints.billing.pagePackCheckout, { packId: item.packId }];
    case "deadline_pass":
      return [apiEndpoints.billing.deadlinePassCheckout, { passId: item.passId }];
  }
}

export function parseCheckoutAnswer(value: unknown): CheckoutAnswer {
  const data = record(value);
  return {
    checkoutUrl: typeof data.checkoutUrl === "string" && data.checkoutUrl !== "" ? data.checkoutUrl : null,
    planChanged: data.planChanged === true,
  };
}

export async function requestCheckout(item: CheckoutItem, options: CheckoutRequestOptions = {}): Promise<CheckoutAnswer> {
  const scope = checkoutScope(item);
  const clientRequestKey = options.renew ? checkoutRequestKeys.renew(scope) : checkoutRequestKeys.getOrCreate(scope);
  const [endpoint, fields] = endpointAndBody(item);
  const body: Record<string, unknown> = { ...fields, clientRequestKey, locale: catalogues.language() };
  const gaClientId = analyticsClientId();
  if (gaClientId) body.gaClientId = gaClientId;
  if (item.type === "plan" && options.cycleSwitch) body.cycleSwitch = true;
  const res = await apiClient.post<Envelope<unknown>>(endpoint, body);
  return parseCheckoutAnswer(res.data?.data);
}

/** The failure's code: the body's `error` when it is text, else `error.code`. */
export function checkoutErrorCode(error: unknown): string | null {
  if (!isApiError(error)) return null;
  const body = record(error.body);
  if (typeof body.error === "string") return body.error;
  const code = record(body.error).code;
  return typeof code === "string" ? code : null;
}

const entitlementSchema = z
  .object({
    plan: z.string().nullable().optional(),
    wordCreditBalance: z.number().nullable().optional(),
    researchPackBalance: z.number().nullable().optional(),
    passEndsAt: z.string().nullable().optional(),
    pagePackBalance: z.number().nullable().optional(),
  })
  .passthrough();

const returnSchema = z.object({
  status: z.enum(["pending", "completed", "failed", "cancelled", "refunded"]).catch("pending"),
  providerStatus: z.string().nullable().optional().catch(null),
  kind: z.string().nullable().optional().catch(null),
  entitlement: entitlementSchema.nullable().optional().catch(null),
  attemptedPlan: z.string().nullable().optional().catch(null),
  attemptedInterval: z.string().nullable().optional().catch(null),
});
export type CheckoutReturnRecord = z.output<typeof returnSchema>;

export async function fetchCheckoutReturn(token: string): Promise<CheckoutReturnRecord> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.billing.checkoutReturn(token));
  return returnSchema.parse(res.data?.data ?? {});
}

export async function fetchPortal(): Promise<{ url: string | null; message: string | null }> {
  const data = record((await apiClient.get<Envelope<unknown>>(apiEndpoints.billing.portal)).data?.data);
  return {
    url: typeof data.url === "string" ? data.url : null,
    message: typeof data.message === "string" ? data.message : null,
  };
}
