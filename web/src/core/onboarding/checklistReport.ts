// The "Get started" checklist's progress and the one call every tool makes when the
// writer does one of its steps. The answer is the whole progress, so it replaces the
// cached copy; a report that fails is dropped, since no tool's work depends on it.
import { apiClient, type Envelope } from "../api/apiClient.ts";
import { apiEndpoints } from "../api/apiEndpoints.ts";
import { queryClient as defaultQueryClient } from "../api/queryClient.ts";
import { queryKeys } from "../api/queryKeys.ts";
import type { QueryClient } from "@tanstack/react-query";

export type ChecklistAction = "citation_inserted" | "cowriter_edit_applied" | "paraphrase_applied" | "humanize_applied";

export interface ChecklistReport {
  action: ChecklistAction;
  documentId?: string;
  verified?: boolean;
  /** How many assistant edits were accepted (with "cowriter_edit_applied"). */
  editCount?: number;
}

/** Step id to done. */
export interface ChecklistProgress {
  steps: Record<string, boolean>;
}

export const checklistQueryKey = queryKeys.onboarding.checklist;

export async function fetchChecklistProgress(): Promise<ChecklistProgress> {
  const res = await apiClient.get<Envelope<ChecklistProgress>>(apiEndpoints.onboarding.checklist);
  return res.data.data;
}

interface ReportDeps {
  post: (path: string, body: ChecklistReport) => Promise<{ data: Envelope<ChecklistProgress> }>;
  queryClient: QueryClient;
}

const defaultDeps: ReportDeps = {
  post: (path, body) => apiClient.post<Envelope<ChecklistProgress>>(path, body),
  queryClient: defaultQueryClient,
};

/** Sends one report; resolves true when the server took it. Never throws. */
export async function reportChecklistAction(report: ChecklistReport, deps: ReportDeps = defaultDeps): Promise<boolean> {
  try {
    const res = await deps.post(apiEndpoints.onboarding.checklistReport, report);
    const progress = res.data?.data;
    if (progress && typeof progress === "object" && progress.steps) deps.queryClient.setQueryData(checklistQueryKey, progress);
    return true;
  } catch {
    return false;
  }
}
