// Draft runs on the server: the document's runs (newest first), starting one, and
// confirming or stopping it.
import { z } from "zod";
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";

const sectionSchema = z.object({ key: z.string(), title: z.string().catch(""), description: z.string().nullish().transform((v) => v ?? "") });
export type OutlineSection = z.infer<typeof sectionSchema>;

const runSchema = z.object({
  id: z.string(),
  documentId: z.string(),
  status: z.string(),
  outline: z.array(sectionSchema).nullish().transform((v) => v ?? []),
  progress: z.record(z.string(), z.string()).nullish().transform((v) => v ?? {}),
  sources: z
    .array(z.object({ title: z.string().catch(""), year: z.number().nullish(), inText: z.string().nullish() }))
    .nullish()
    .transform((v) => v ?? []),
  referencesRedacted: z.boolean().nullish().transform((v) => v ?? false),
  failureReason: z.string().nullish(),
  startedAt: z.string().nullish(),
  createdAt: z.string().nullish(),
});
export type DraftRun = z.infer<typeof runSchema>;

export const MAX_DRAFT_PROMPT = 4000;

export interface StartDraft {
  documentId: string;
  prompt: string;
  mode: "outline" | "full";
  templateId: string | null;
  /** The `sourceSettings` to send, as the wizard's filters give them. */
  sourceSettings: Record<string, unknown>;
}

const d = apiEndpoints.drafts;
const envelope = (data: Envelope<unknown>) => (data as { data?: unknown }).data;

export const draftsApi = {
  runs: async (documentId: string): Promise<DraftRun[]> => {
    const { data } = await apiClient.get<Envelope<unknown>>(d.root, { params: { documentId } });
    return z.array(runSchema).parse(envelope(data));
  },
  start: async (s: StartDraft): Promise<DraftRun> => {
    const { data } = await apiClient.post<Envelope<unknown>>(d.root, {
      documentId: s.documentId,
      prompt: s.prompt.trim().slice(0, MAX_DRAFT_PROMPT),
      mode: s.mode,
      autoConfirmOutline: s.mode === "full",
      language: "en-US",
      ...(s.templateId ? { templateId: s.templateId } : {}),
      length: "standard",
      depth: "standard",
      citationStyle: "APA7",
      sourceSettings: s.sourceSettings,
    });
    return runSchema.parse(envelope(data));
  },
  confirm: async (id: string, outline: OutlineSection[] | null) => void (await apiClient.post(d.confirm(id), outline ? { outline } : {})),
  cancel: async (id: string) => void (await apiClient.post(d.cancel(id), {})),
};
