// The grammar checker's server calls.
import { z } from "zod";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { API_BASE, joinApiUrl } from "../../core/api/apiBase.ts";
import { analyticsSessionId } from "../../core/analytics/analytics.ts";
import { authStore } from "../../core/session/authStore.ts";
import { scanAnswerSchema, type ScanAnswer } from "./scanText.ts";

const paths = apiEndpoints.grammar;

export const grammarKeys = {
  scanOfUser: (userId: string | null) => ["grammar", "scan", userId] as const,
  scan: (userId: string | null, documentId: string | null, language: string, text: string) =>
    ["grammar", "scan", userId, documentId, language, text] as const,
  ignoredTerms: (userId: string | null) => ["grammar", "ignoredTerms", userId] as const,
};

export async function scanGrammar(
  body: { text: string; language: string; documentId?: string },
  signal: AbortSignal,
): Promise<ScanAnswer> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.scan, body, { signal });
  return scanAnswerSchema.parse(data.data);
}

export async function explainGrammar(
  body: { text: string; ruleMessage: string; tier: "smart"; language?: string },
  signal: AbortSignal,
): Promise<string> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.explain, body, { signal });
  return z.object({ reasoning: z.string() }).parse(data.data).reasoning;
}

export async function fetchIgnoredTerms(): Promise<string[]> {
  const { data } = await apiClient.get<Envelope<unknown>>(paths.ignoredTerms);
  return z.object({ terms: z.array(z.string()) }).parse(data.data).terms;
}

export async function addIgnoredTerm(term: string): Promise<void> {
  await apiClient.post(paths.ignoredTerms, { term });
}

export async function removeIgnoredTerm(term: string): Promise<void> {
  await apiClient.delete(`${paths.ignoredTerms}/${encodeURIComponent(term)}`);
}

export async function postFixApplied(rules: string[]): Promise<void> {
  await apiClient.post(paths.fixApplied, { rules });
}

/**
 * On a page that is going away: straight to the server with keep-alive, so the request
 * outlives the page. Without a token or keep-alive support, through the client.
 */
export function sendFixAppliedOnExit(rules: string[]): void {
  const token = authStore.getState().accessToken;
  if (!token || typeof fetch !== "function" || typeof Request === "undefined" || !("keepalive" in Request.prototype)) {
    void postFixApplied(rules).catch(() => {});
    return;
  }
  const headers: Record<string, string> = { "Content-Type": "application/json", Authorization: `Bearer ${token}` };
  const session = analyticsSessionId();
  if (session) headers["x-posthog-session-id"] = session;
  void fetch(joinApiUrl(API_BASE, paths.fixApplied), {
    method: "POST",
    headers,
    body: JSON.stringify({ rules }),
    keepalive: true,
    credentials: "omit",
  }).catch(() => {});
}
