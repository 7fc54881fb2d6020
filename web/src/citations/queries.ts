// The citations of the open document as the query cache holds them, and the small
// rules the panel, picker and hover card share.
import { useQuery } from "@tanstack/react-query";
import { queryKeys } from "../core/api/queryKeys.ts";
import { ApiError } from "../core/api/apiError.ts";
import { t } from "../core/i18n/t.ts";
import { showErrorToast } from "../core/api/errorToast.ts";
import type { CitationMarker } from "../editor/citations/index.ts";
import { fetchReferences, fetchSettings, listCitations, type Citation } from "./citationsApi.ts";

const FRESH_MS = 30_000;

export function useCitationList(documentId: string | null) {
  return useQuery({
    queryKey: queryKeys.citations.list(documentId ?? ""),
    queryFn: ({ signal }) => listCitations(documentId!, signal),
    enabled: documentId !== null,
    staleTime: FRESH_MS,
  });
}

export function useReferenceList(documentId: string | null, format: string | null = null) {
  return useQuery({
    queryKey: queryKeys.citations.references(documentId ?? "", format),
    queryFn: ({ signal }) => fetchReferences(documentId!, format, signal),
    enabled: documentId !== null,
    staleTime: FRESH_MS,
  });
}

export function useCitationSettings(documentId: string | null) {
  return useQuery({
    queryKey: queryKeys.citations.settings(documentId ?? ""),
    queryFn: () => fetchSettings(documentId!),
    enabled: documentId !== null,
    staleTime: FRESH_MS,
  });
}

/** The markers of the records that have an in-text form and are not masked. */
export function markersOf(citations: readonly Citation[]): CitationMarker[] {
  return citations
    .filter((c) => !c.redacted && (c.inTextCitation || c.inTextNarrative))
    .map((c) => ({ citationId: c.id, format: c.citationFormat, rendered: c.inTextCitation ?? null, narrative: c.inTextNarrative ?? null }));
}

export function errorMessage(error: unknown): string {
  if (error instanceof ApiError || error instanceof Error) return error.message || t("common.unknown_error");
  return t("common.unknown_error");
}

export function toastFailure(titleKey: string, error: unknown): void {
  showErrorToast({ title: t(titleKey), message: errorMessage(error) });
}
