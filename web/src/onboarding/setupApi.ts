// The "set up my editor" offer: three answers in exchange for a free period of Pro.
import { z } from "zod";
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";

const text = z.string().nullable().optional().catch(null).transform((v) => v ?? null);

const setupViewSchema = z.object({
  offerAvailable: z.boolean().catch(false).default(false),
  submittedAt: text,
  occupation: text,
  nativeLanguage: text,
  targetLanguage: text,
  compMonths: z.number().int().nonnegative().nullable().optional().catch(null).transform((v) => v ?? null),
  compGrantedAt: text,
});

export type SetupView = z.output<typeof setupViewSchema>;

export interface SetupAnswers {
  writingNow?: string;
  deadlineOn?: string;
  occupation?: string;
  nativeLanguage?: string;
  targetLanguage?: string;
}

export async function fetchSetupView(signal?: AbortSignal): Promise<SetupView> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.setup, { signal });
  return setupViewSchema.parse(res.data?.data ?? {});
}

/** Sends the answers; empty ones are left out. */
export async function submitSetup(answers: SetupAnswers): Promise<SetupView> {
  const body: Record<string, string> = {};
  for (const [key, value] of Object.entries(answers)) {
    const trimmed = typeof value === "string" ? value.trim() : "";
    if (trimmed !== "") body[key] = trimmed;
  }
  const res = await apiClient.post<Envelope<unknown>>(apiEndpoints.setup, body);
  return setupViewSchema.parse(res.data.data);
}
