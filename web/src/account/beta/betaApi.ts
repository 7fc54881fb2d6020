// Beta access calls: the waitlist status, invite slots, redeeming a code or an invite
// the team assigned, and the profile re-read that follows an activation.
import { z } from "zod";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { isApiError } from "../../core/api/apiError.ts";
import { authStore } from "../../core/session/authStore.ts";
import { fetchMe } from "../../core/session/sessionCalls.ts";

const paths = apiEndpoints.beta;

const statusSchema = z.object({
  position: z.number().nullable().optional().catch(null).transform((v) => v ?? null),
  totalWaiting: z.number().nullable().optional().catch(null).transform((v) => v ?? null),
  tripettoSubmitted: z.boolean().catch(false).default(false),
  formUid: z.string().nullable().optional().catch(null).transform((v) => v ?? null),
});
export type WaitlistStatus = z.output<typeof statusSchema>;

const slotSchema = z.object({
  id: z.string(),
  code: z.string().nullable().optional().catch(null).transform((v) => v ?? null),
  used: z.boolean().catch(false),
  assignedTo: z.string().nullable().optional().catch(null).transform((v) => v ?? null),
});
export type InviteSlot = z.output<typeof slotSchema>;

export async function fetchWaitlistStatus(): Promise<WaitlistStatus> {
  const { data } = await apiClient.get<Envelope<unknown>>(paths.waitlistStatus);
  return statusSchema.parse(data.data ?? {});
}

export async function fetchInviteSlots(): Promise<InviteSlot[]> {
  const { data } = await apiClient.get<Envelope<{ slots?: unknown[] }>>(paths.inviteSlots);
  return (data.data?.slots ?? []).flatMap((slot) => {
    const parsed = slotSchema.safeParse(slot);
    return parsed.success ? [parsed.data] : [];
  });
}

export const generateInvite = () => apiClient.post(paths.generateInvite);

/** Codes are upper case whatever the writer typed. */
export function normalizeInviteCode(typed: string): string {
  return typed.trim().toUpperCase();
}

export type RedeemOutcome = "activated" | "empty" | "invalid" | "failed";

/**
 * "invalid" only when the server refused the code (a 4xx answer); a lost connection or
 * a server failure is "failed", which the writer may retry with the same code.
 */
export async function redeemInvite(typed: string, post = apiClient.post): Promise<RedeemOutcome> {
  const code = normalizeInviteCode(typed);
  if (!code) return "empty";
  try {
    await post(paths.redeemInvite, { code });
    return "activated";
  } catch (error) {
    return isApiError(error) && error.status >= 400 && error.status < 500 ? "invalid" : "failed";
  }
}

export async function redeemAssignedInvite(): Promise<boolean> {
  const { data } = await apiClient.post<Envelope<{ activated?: unknown }>>(paths.redeemAssigned);
  return data.data?.activated === true;
}

/** After an activation: the status in the store at once, then the whole profile from the server. */
export async function activateBeta(): Promise<void> {
  authStore.getState().updateUser({ betaStatus: "beta_active" });
  try {
    authStore.getState().setUser(await fetchMe());
  } catch {
    // The local status already lets the writer in; the next load re-reads the profile.
  }
}
