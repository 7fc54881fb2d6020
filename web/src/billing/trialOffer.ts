// The free-week offer: who may be asked, what brought it on, what counts as an answer,
// and the idle wait before it shows.
import type { UserProfile } from "../core/session/userProfile.ts";
import type { QuotaOverview } from "./quota.ts";

export type TrialTrigger = "limit" | "return";

export const TRIAL_ANSWER_MIN = 10;
export const TRIAL_ANSWER_MAX = 500;
export const TRIAL_IDLE_MS = 8_000;
const TRIGGER_FEATURES = ["rewrite", "grammar", "translate", "cowriter"];

export function trialClosedKey(userId: string): string {
  return `kestro.trialAnswer.closed:${encodeURIComponent(userId)}`;
}

type OfferProfile = Pick<UserProfile, "plan" | "onboardingCompleted" | "subscription" | "trialEndsAt" | "accessSource">;

/** Asked only of free writers past onboarding who never had paid access of any kind. */
export function mayOfferTrial(profile: OfferProfile | null, trialEnabled: boolean, closed: boolean): boolean {
  if (!trialEnabled || !profile || closed) return false;
  return (
    profile.plan === "free" &&
    profile.onboardingCompleted &&
    !profile.subscription?.status &&
    !profile.trialEndsAt &&
    profile.accessSource !== "deadline_pass"
  );
}

function sameLocalDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** "limit" near a writing limit, "return" for a writer back on a later day; else none. */
export function trialTrigger(overview: QuotaOverview | null | undefined, createdAt: string, now: number): TrialTrigger | null {
  if (!overview) return null;
  const usages = TRIGGER_FEATURES.map((id) => overview.features[id]).filter((u) => u !== undefined);
  if (usages.some((u) => u.limit !== null && u.limit > 0 && u.used >= 0.8 * u.limit)) return "limit";
  const created = Date.parse(createdAt);
  if (Number.isFinite(created) && created < now && !sameLocalDay(new Date(created), new Date(now)) && usages.some((u) => u.used > 0)) {
    return "return";
  }
  return null;
}

/** Ten to five hundred characters with at least three different letters, in any script. */
export function isValidTrialAnswer(text: string): boolean {
  const answer = text.trim();
  if (answer.length < TRIAL_ANSWER_MIN || answer.length > TRIAL_ANSWER_MAX) return false;
  const letters = new Set(answer.toLowerCase().match(/\p{L}/gu) ?? []);
  return letters.size >= 3;
}

/** Never over the pages where the writer is choosing a plan or still onboarding. */
export function trialOfferPathAllowed(pathname: string): boolean {
  return !pathname.startsWith("/billing") && !pathname.startsWith("/onboarding");
}

export interface IdleWaitDeps {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  addInputListener(listener: () => void): () => void;
  /** Another dialog has the writer's attention now. */
  dialogOpen(): boolean;
}

/**
 * Calls `show` after `TRIAL_IDLE_MS` without key or pointer input. Each input starts
 * the wait again, and so does a dialog that is open when the wait ends. Returns a stop.
 */
export function waitForIdle(show: () => void, deps: IdleWaitDeps): () => void {
  let handle: unknown = null;
  let stopped = false;
  const arm = () => {
    if (handle !== null) deps.clearTimeout(handle);
    handle = deps.setTimeout(() => {
      handle = null;
      if (stopped) return;
      if (deps.dialogOpen()) arm();
      else {
        stop();
        show();
      }
    }, TRIAL_IDLE_MS);
  };
  const removeListener = deps.addInputListener(() => {
    if (!stopped) arm();
  });
  function stop() {
    stopped = true;
    if (handle !== null) deps.clearTimeout(handle);
    handle = null;
    removeListener();
  }
  arm();
  return stop;
}
