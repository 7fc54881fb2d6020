// Certificates as the server and the key bundle send them. The payload is what the
// signature covers; it is kept exactly as received (never parsed into a narrower shape),
// since dropping or reordering one field would change the signed bytes.

export type Tier = "green" | "yellow" | "red";

export interface CertificateMetrics {
  totalEvents?: number;
  totalKeystrokes?: number;
  totalPastedChars?: number;
  totalAiInsertedChars?: number;
  longestPasteChars?: number;
  totalSessions?: number;
  totalActiveTimeMs?: number;
  typingSpeedMedian?: number | null;
  generationRatio?: number;
  aiRatio?: number;
  externalPasteCount?: number;
  pasteRatio?: number;
}

export interface CertificateChecklist {
  items?: Array<{ id: string; label: string; trust: "signed" | "attested"; evidence?: string; note?: string }>;
  coreDone?: number;
  coreTotal?: number;
}

export interface CertificatePayload {
  v: number;
  certificateId?: string;
  documentId?: string;
  documentTitle?: string;
  issuedAt?: string;
  signingKeyId?: string;
  publicKeyUrl?: string;
  period?: { firstEdit?: string | null; lastEdit?: string | null };
  verdict?: { score?: number; tier?: Tier; reasons?: Array<{ code?: string; message?: string }> };
  metrics?: CertificateMetrics;
  signals?: unknown;
  verificationUrl?: string;
  contentHash?: string;
  contentLength?: number;
  authorDisplayName?: string;
  verifiedEmailDomain?: string;
  emailHash?: string;
  surfacesUsed?: string[];
  checklist?: CertificateChecklist;
  historyIncomplete?: boolean;
  preexistingChars?: number;
  recordedChars?: number;
  disclaimer?: string;
  [field: string]: unknown;
}

export interface CertificateRecord {
  payload: CertificatePayload;
  signature: string;
  signingKeyId: string;
  revokedAt?: string | null;
  revokedReason?: string | null;
  isSample?: boolean;
}

export interface PublicKeyBundle {
  keyId: string;
  pem: string;
  certificateKeys?: Array<{ keyId: string; pem: string }>;
  previousKeys?: Array<{ keyId: string; pem: string; validUntil: string }>;
}

export type VerificationStatus = "valid" | "invalid_signature" | "unknown_key" | "expired_key" | "fetch_failed" | "unsupported_payload_version";

export interface VerificationResult {
  status: VerificationStatus;
  publicKeyId: string | null;
  detail?: string;
}

export interface CertificateListItem {
  certificateId: string;
  documentId: string;
  documentTitle: string;
  issuedAt: string;
  revokedAt: string | null;
  tier: Tier | null;
  score: number | null;
  isSample: boolean;
}
