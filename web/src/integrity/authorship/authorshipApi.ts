// The authorship calls of the open document: recording, metrics, checklist, issuing.
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import type { CertificateListItem, CertificateRecord, Tier } from "../certificates/certificateTypes.ts";

export interface Verdict {
  tier: Tier;
  score: number;
  surfaceCap: Tier;
  surfacesUsed: string[];
  reasons: Array<{ code: string; severity: "info" | "warn" | "fail"; message: string }>;
}

export interface AuthorshipMetrics {
  documentId: string;
  totalEvents: number;
  totalKeystrokes: number;
  totalPastedChars: number;
  totalAiInsertedChars: number;
  totalSessions: number;
  totalActiveTimeMs: number;
  firstEdit: string | null;
  lastEdit: string | null;
  typingSpeedMedian: number | null;
  pasteRatio: number;
  aiRatio: number;
  longestPasteChars: number;
  externalPasteCount: number;
  signals: unknown;
  verdict: Verdict | null;
  protectionEnabled: boolean;
  preexistingChars: number;
}

export const WORK_TYPES = [
  "general",
  "argumentative_essay",
  "research_paper",
  "literature_review",
  "reflective",
  "lab_report",
  "personal_statement",
] as const;
export type WorkType = (typeof WORK_TYPES)[number];

export interface ChecklistItem {
  id: string;
  group: "core" | "type";
  kind: string;
  status: string;
  label: string;
  help?: string;
  note?: string;
}

export interface Checklist {
  readiness: { percent: number; coreDone: number; coreTotal: number; typeDone: number; typeTotal: number };
  workType: WorkType;
  workTypeFromTemplate: boolean;
  items: ChecklistItem[];
}

export type ChecklistChange = { workType: WorkType } | { item: { id: string; checked: boolean; note?: string } };

export async function enableRecordingCall(documentId: string): Promise<AuthorshipMetrics> {
  const { data } = await apiClient.post<Envelope<AuthorshipMetrics>>(apiEndpoints.authorship.enableRecording(documentId));
  return data.data;
}

export async function fetchMetrics(documentId: string, signal?: AbortSignal): Promise<AuthorshipMetrics> {
  const { data } = await apiClient.get<Envelope<AuthorshipMetrics>>(apiEndpoints.authorship.documentMetrics(documentId), { signal });
  return data.data;
}

export async function fetchChecklist(documentId: string, signal?: AbortSignal): Promise<Checklist> {
  const { data } = await apiClient.get<Envelope<Checklist>>(apiEndpoints.authorship.documentChecklist(documentId), { signal });
  return data.data;
}

export async function changeChecklist(documentId: string, change: ChecklistChange): Promise<Checklist> {
  const { data } = await apiClient.patch<Envelope<Checklist>>(apiEndpoints.authorship.documentChecklist(documentId), change);
  return data.data;
}

export async function issueCertificate(documentId: string, includeChecklist: boolean): Promise<CertificateRecord> {
  const { data } = await apiClient.post<Envelope<CertificateRecord>>(apiEndpoints.authorship.issueCertificate(documentId), { includeChecklist });
  return data.data;
}

export async function listCertificates(documentId?: string, signal?: AbortSignal): Promise<CertificateListItem[]> {
  const { data } = await apiClient.get<Envelope<{ items: CertificateListItem[] }>>(apiEndpoints.authorship.listCertificates, {
    params: { limit: 50, documentId },
    signal,
  });
  return data.data?.items ?? [];
}

export async function revokeCertificate(certificateId: string, reason: string): Promise<void> {
  await apiClient.post(apiEndpoints.authorship.revokeCertificate(certificateId), { reason });
}
