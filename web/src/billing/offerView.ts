// Tells the server which offers a writer has seen. Each surface, context and feature
// is reported once per page load however often it shows; failures change nothing.
import { authStore } from "../core/session/authStore.ts";
import { postOfferView } from "./billingApi.ts";

const reported = new Set<string>();
const TAG = /^[a-z0-9_.:-]{1,64}$/i;

function tag(value: string | null | undefined): string | undefined {
  return value && TAG.test(value) ? value : undefined;
}

export function reportOfferView(surface: string, context?: string | null, feature?: string | null): void {
  if (!authStore.getState().isAuthenticated) return;
  const kept = { context: tag(context), feature: tag(feature) };
  const key = `${surface}|${kept.context ?? ""}|${kept.feature ?? ""}`;
  if (reported.has(key)) return;
  reported.add(key);
  const body: { surface: string; context?: string; feature?: string } = { surface };
  if (kept.context) body.context = kept.context;
  if (kept.feature) body.feature = kept.feature;
  postOfferView(body).catch(() => {});
}

/** Tests only: a fresh page load. */
export function forgetReportedOfferViews(): void {
  reported.clear();
}
