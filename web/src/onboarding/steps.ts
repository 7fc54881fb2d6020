// The rules of onboarding, without the screens: which wizard steps show, where the
// wizard starts and ends, what the compact gate does, and how long a snooze counts.
import { planIntentFrom, planUrl } from "../billing/index.ts";
import { profileNativeLanguage } from "../language/index.ts";
import type { Landing, OnboardingRecord } from "./onboardingApi.ts";

export type WizardStep = 1 | 2 | 3 | 4;

export const OCCUPATIONS = ["student", "academic", "teacher", "professional", "creator", "founder", "other"] as const;
export type Occupation = (typeof OCCUPATIONS)[number];

export const PROFICIENCY_LEVELS = ["beginner", "intermediate", "advanced"] as const;

export function occupationOfPersona(persona: string): string {
  return persona === "personal" ? "other" : persona;
}

/** The occupations whose persona is switched on, in their fixed order. */
export function occupationChoices(personas: readonly string[]): Occupation[] {
  const enabled = new Set(personas.map(occupationOfPersona));
  return OCCUPATIONS.filter((occupation) => enabled.has(occupation));
}

/** The only persona's occupation, when exactly one persona is on. */
export function singleOccupation(personas: readonly string[]): string | null {
  return personas.length === 1 ? occupationOfPersona(personas[0]!) : null;
}

export function shownSteps(config: OnboardingRecord["productConfig"], proficiencyStep: boolean): WizardStep[] {
  const steps: WizardStep[] = [];
  if (config.languageStep) steps.push(1);
  if (config.personas.length > 1) steps.push(2);
  if (!config.authorshipDefaultOn) steps.push(3);
  if (proficiencyStep) steps.push(4);
  return steps;
}

/** Where the wizard opens: the first unrecorded step (1 while the native language is missing), moved to a shown one. */
export function initialStep(record: OnboardingRecord, nativeMissing: boolean, shown: readonly WizardStep[]): WizardStep | null {
  if (shown.length === 0) return null;
  const { steps } = record;
  const wanted: WizardStep = nativeMissing || !steps.step1IdentityAt ? 1 : !steps.step2AboutYouAt ? 2 : !steps.step3GoalAt ? 3 : 4;
  return shown.find((step) => step >= wanted) ?? shown[shown.length - 1]!;
}

/** What the finish records for the steps the wizard did not show, so the server sees every step. */
export function hiddenStepRecords(
  config: OnboardingRecord["productConfig"],
  shown: readonly WizardStep[],
): Array<{ step: number; body: Record<string, unknown> }> {
  const records: Array<{ step: number; body: Record<string, unknown> }> = [];
  if (!config.languageStep) records.push({ step: 1, body: { skipped: true, skipReason: "language_step_disabled" } });
  const only = singleOccupation(config.personas);
  if (!shown.includes(2) && only) records.push({ step: 2, body: { occupation: only } });
  if (config.authorshipDefaultOn) records.push({ step: 3, body: { skipped: true, skipReason: "authorship_default_on" } });
  if (!shown.includes(4)) records.push({ step: 4, body: { skipped: true, skipReason: "step_4_disabled" } });
  records.push({ step: 5, body: { skipped: true, skipReason: "step_5_removed" } });
  records.push({ step: 6, body: { skipped: true, skipReason: "step_6_removed" } });
  return records;
}

export interface LandingInput {
  landing: Landing;
  landingDocumentId: string | null;
  welcomeDocumentId: string | null;
  cowriterOff: boolean;
  searchOff: boolean;
  documentsOff: boolean;
  draftsEnabled: boolean;
}

/** Where a finished onboarding lands, before a return path or a checkout intent replaces it. */
export function landingPath(input: LandingInput): string {
  if (input.landing === "cowriter" && !input.cowriterOff) return "/cowriter";
  if (input.landing === "research" && !input.searchOff) return "/search";
  if (input.landing === "draft" && !input.documentsOff && input.draftsEnabled) return "/documents/new?wizard=draft";
  const id = input.landingDocumentId ?? input.welcomeDocumentId;
  return id ? `/documents/${encodeURIComponent(id)}` : "/documents/new";
}

/** A checkout the visitor was on the way to: a plan with a trial or onboarding intent. */
export function checkoutIntentPath(search: string): string | null {
  const params = new URLSearchParams(search);
  if (params.get("trial_intent") !== "1" && params.get("onboarding_intent") !== "1") return null;
  const intent = planIntentFrom(params);
  return intent ? planUrl(intent, { target: "billing" }) : null;
}

// -- The compact gate

export const COMPACT_GATE_MAX_DISMISSALS = 2;

export type GateState = "show" | "snoozed" | "dismissed_limit";

export function languageRequired(record: OnboardingRecord, nativeLanguage: string | null | undefined): boolean {
  return record.productConfig.languageStep && profileNativeLanguage(nativeLanguage) === null;
}

export function gateState(record: OnboardingRecord, nativeLanguage: string | null | undefined, snoozed: boolean): GateState {
  if (languageRequired(record, nativeLanguage)) return "show";
  const skips = record.skipReasons.filter((reason) => reason === "compact_viewport").length;
  if (skips >= COMPACT_GATE_MAX_DISMISSALS) return "dismissed_limit";
  return snoozed ? "snoozed" : "show";
}

// -- Snoozes (the native-language prompt and the compact gate)

export const PROMPT_SNOOZE_MS = 12 * 60 * 60 * 1000;
export const GATE_SNOOZE_MS = 7 * 24 * 60 * 60 * 1000;

export const promptSnoozeKey = (userId: string) => `kestro.nativeLanguagePrompt.snoozedUntil.${userId}`;
export const gateSnoozeKey = (userId: string) => `kestro.compactOnboardingGate.snoozedUntil.${userId}`;

/** A snooze counts while its time is ahead and no further than one snooze length away. */
export function isSnoozed(key: string, lengthMs: number, now = Date.now()): boolean {
  try {
    const until = Number(localStorage.getItem(key));
    return Number.isFinite(until) && until > now && until - now <= lengthMs;
  } catch {
    return false;
  }
}

export function snooze(key: string, lengthMs: number, now = Date.now()): void {
  try {
    localStorage.setItem(key, String(now + lengthMs));
  } catch {
    // Without storage the prompt simply shows again on the next page.
  }
}

// -- Dates of the set-up offer

/** The writer's own calendar day as "YYYY-MM-DD" (never the UTC day of `toISOString`). */
export function localDay(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The local midnight of a "YYYY-MM-DD" day, or null for anything else. */
export function dayToDate(day: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (!m) return null;
  const date = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return localDay(date) === day ? date : null;
}
