// Loads a certificate and checks it, afresh on every visit: revocation and key validity
// are live, so the answers are dropped as soon as nothing shows them (the workspace
// page and the authorship panel share one load while both are on screen). Queries are
// keyed by id, so a newer certificate id never shows the previous one's results.
import { useQuery } from "@tanstack/react-query";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { CertificateNotFoundError, fetchCertificate, verifyCertificate } from "./verifyCertificate.ts";
import type { CertificateRecord, VerificationResult } from "./certificateTypes.ts";

export interface CertificateCheck {
  loading: boolean;
  /** "NOT_FOUND", or the message of another failure to fetch the certificate. */
  error: string | null;
  certificate: CertificateRecord | null;
  /** The signature check; null while it runs. */
  result: VerificationResult | null;
  documentIdHash: string | null;
}

export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

export function usePublicCertificate(certificateId: string) {
  return useQuery({
    queryKey: queryKeys.authorship.publicCertificate(certificateId),
    queryFn: () => fetchCertificate(certificateId),
    staleTime: 0,
    gcTime: 0,
    retry: (count, error) => !(error instanceof CertificateNotFoundError) && count < 1,
    enabled: certificateId !== "",
  });
}

interface SignatureCheck {
  result: VerificationResult;
  documentIdHash: string | null;
}

export function useCertificateCheck(certificateId: string): CertificateCheck {
  const certificate = usePublicCertificate(certificateId);
  const record = certificate.data ?? null;
  const check = useQuery({
    queryKey: queryKeys.authorship.signatureCheck(certificateId),
    queryFn: async (): Promise<SignatureCheck> => {
      const documentId = typeof record?.payload?.documentId === "string" ? record.payload.documentId : "";
      const [result, documentIdHash] = await Promise.all([
        verifyCertificate(record!),
        documentId ? sha256Hex(documentId).catch(() => null) : Promise.resolve(null),
      ]);
      return { result, documentIdHash };
    },
    enabled: record !== null,
    staleTime: Infinity,
    gcTime: 0,
    retry: false,
  });
  const error = certificate.error
    ? certificate.error instanceof CertificateNotFoundError
      ? "NOT_FOUND"
      : certificate.error.message
    : null;
  return {
    loading: certificate.isPending,
    error,
    certificate: record,
    result: check.data?.result ?? null,
    documentIdHash: check.data?.documentIdHash ?? null,
  };
}
