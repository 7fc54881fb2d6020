// The onboarding calls: the writer's onboarding record, one PATCH per wizard step,
// completion, and the reports the wizard and the gate send (whose failures nobody sees).
import { z } from "zod";
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";

const paths = apiEndpoints.onboarding;

export const PERSONAS = ["student", "academic", "teacher", "professional", "creator", "founder", "personal"] as const;
export type Landing = "blank" | "cowriter" | "research" | "draft";

const text = z.string().nullable().optional().catch(null).transform((v) => v ?? null);

/** A plain object's entries, anything else as an empty object (no record schema: it would weigh on the entry chunk). */
const plainObject = z.unknown().optional().transform((value): Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {},
);
const stepTimes = plainObject.transform((value) => {
  const times: Record<string, string | null> = {};
  for (const [step, at] of Object.entries(value)) times[step] = typeof at === "string" ? at : null;
  return times;
});

const recordSchema = z.object({
  steps: stepTimes,
  skipReasons: z.array(z.unknown()).catch([]).default([]).transform((list) => list.filter((r): r is string => typeof r === "string")),
  capturedData: plainObject,
  productConfig: z
    .object({
      languageStep: z.boolean().catch(true).default(true),
      personas: z.array(z.string()).catch([...PERSONAS]).default([...PERSONAS]),
      landing: z.enum(["blank", "cowriter", "research", "draft"]).catch("blank").default("blank"),
      authorshipDefaultOn: z.boolean().catch(false).default(false),
    })
    .catch({ languageStep: true, personas: [...PERSONAS], landing: "blank", authorshipDefaultOn: false })
    .default({ languageStep: true, personas: [...PERSONAS], landing: "blank", authorshipDefaultOn: false }),
  welcomeDocumentId: text,
  landingDocumentId: text,
  persona: text,
});

export type OnboardingRecord = z.output<typeof recordSchema>;

export function parseOnboardingRecord(value: unknown): OnboardingRecord {
  return recordSchema.parse(value ?? {});
}

export async function fetchOnboardingRecord(signal?: AbortSignal): Promise<OnboardingRecord> {
  const res = await apiClient.get<Envelope<unknown>>(paths.record, { signal });
  return parseOnboardingRecord(res.data?.data);
}

export type StepBody = Record<string, unknown>;

export async function saveStep(step: number, body: StepBody): Promise<OnboardingRecord> {
  const res = await apiClient.patch<Envelope<unknown>>(paths.step(step), body);
  return parseOnboardingRecord(res.data.data);
}

export async function completeOnboarding(landingDocument: boolean): Promise<OnboardingRecord> {
  const res = await apiClient.post<Envelope<unknown>>(paths.complete, landingDocument ? { landingDocument: true } : {});
  return parseOnboardingRecord(res.data.data);
}

function report(path: string, body?: unknown): void {
  void apiClient.post(path, body).catch(() => {});
}

export const reportWizardShown = (step: number, surface: "wizard" | "compact") => report(paths.wizardShown, { step, surface });
export const reportGateDeferred = (reason: string) => report(paths.gateDeferred, { reason });
export const reportEditorReady = () => report(paths.editorReady);
