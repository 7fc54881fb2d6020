// Checks a certificate's Ed25519 signature in the browser against the key bundle the
// marketing site publishes. Every failure becomes a status, never an exception: a
// verifier who sees "fetch_failed" knows the check did not happen, one who sees
// "invalid_signature" knows it failed. Public certificates and bundles are fetched
// without the session, so the check works signed out.
import { verifyAsync } from "@noble/ed25519";
import { API_BASE, joinApiUrl } from "../../core/api/apiBase.ts";
import { canonicalJson } from "./canonicalJson.ts";
import { safeKeyBundleUrl } from "./publicKeyUrl.ts";
import type { CertificateRecord, PublicKeyBundle, VerificationResult } from "./certificateTypes.ts";

export class CertificateNotFoundError extends Error {
  override readonly name = "CertificateNotFoundError";
  constructor(readonly certificateId: string) {
    super(`Certificate ${certificateId} not found`);
  }
}

export async function fetchCertificate(certificateId: string, fetchImpl: typeof fetch = fetch): Promise<CertificateRecord> {
  const res = await fetchImpl(joinApiUrl(API_BASE, `/v1/certificates/${encodeURIComponent(certificateId)}`), {
    headers: { Accept: "application/json" },
    credentials: "omit",
  });
  if (res.status === 404) throw new CertificateNotFoundError(certificateId);
  if (!res.ok) throw new Error(`Failed to fetch certificate ${certificateId}: ${res.status} ${res.statusText}`);
  const body = (await res.json().catch(() => null)) as { data?: CertificateRecord } | null;
  if (!body || typeof body !== "object" || body.data === undefined) throw new Error(`Malformed certificate response for ${certificateId} (missing data envelope)`);
  return body.data;
}

export async function fetchKeyBundle(url: string, fetchImpl: typeof fetch = fetch): Promise<PublicKeyBundle> {
  const res = await fetchImpl(url, { headers: { Accept: "application/json" }, credentials: "omit" });
  if (!res.ok) throw new Error(`Failed to fetch Kestro public key from ${url}: ${res.status}`);
  const body = (await res.json()) as Record<string, unknown> | null;
  const bundle = (body && typeof body === "object" && body.data && typeof body.data === "object" ? body.data : body) as PublicKeyBundle | null;
  if (!bundle || typeof bundle.keyId !== "string" || !bundle.keyId || typeof bundle.pem !== "string" || !bundle.pem) {
    throw new Error(`Malformed public-key bundle from ${url} (missing keyId/pem)`);
  }
  return bundle;
}

interface CandidateKey {
  keyId: string;
  pem: string;
  validUntil?: string;
}

/**
 * The bundle key for `id`: an exact match anywhere first, so a current "k2" never
 * shadows a retired "k2024"; then, for ids shortened on one side, a prefix match.
 */
export function findSigningKey(bundle: PublicKeyBundle, id: string): CandidateKey | null {
  if (!id) return null;
  const places: CandidateKey[] = [
    { keyId: bundle.keyId, pem: bundle.pem },
    ...(Array.isArray(bundle.certificateKeys) ? bundle.certificateKeys.map((k) => ({ keyId: k.keyId, pem: k.pem })) : []),
    ...(Array.isArray(bundle.previousKeys) ? bundle.previousKeys : []),
  ].filter((k) => typeof k?.keyId === "string" && k.keyId !== "" && typeof k.pem === "string");
  return places.find((k) => k.keyId === id) ?? places.find((k) => k.keyId.startsWith(id) || id.startsWith(k.keyId)) ?? null;
}

// The fixed DER header of an Ed25519 SubjectPublicKeyInfo: SEQUENCE, AlgorithmIdentifier
// with OID 1.3.101.112, BIT STRING of 33 bytes. An X25519 key has the same length and
// a different OID, so the length alone proves nothing.
const ED25519_SPKI_HEADER = [0x30, 0x2a, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x03, 0x21, 0x00];

function base64Bytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The raw 32-byte key of a PEM SPKI Ed25519 public key. */
export function rawKeyOfPem(pem: string): Uint8Array {
  const body = pem.replace(/-----BEGIN [^-]+-----/g, "").replace(/-----END [^-]+-----/g, "").replace(/\s+/g, "");
  const der = base64Bytes(body);
  if (der.length !== 44) throw new Error(`Unexpected SPKI key length ${der.length} (expected 44 bytes for Ed25519)`);
  if (!ED25519_SPKI_HEADER.every((b, i) => der[i] === b)) throw new Error(`Unexpected SPKI key length ${der.length} (expected 44 bytes for Ed25519)`);
  return der.slice(12, 44);
}

function signatureBytes(signature: string): Uint8Array {
  let b64 = signature.replace(/-/g, "+").replace(/_/g, "/");
  while (b64.length % 4 !== 0) b64 += "=";
  return base64Bytes(b64);
}

export interface VerifyDeps {
  fetchBundle(url: string): Promise<PublicKeyBundle>;
  /** Ed25519 with the cofactored (ZIP-215) rules. */
  verify(signature: Uint8Array, message: Uint8Array, publicKey: Uint8Array): Promise<boolean>;
  keyBundleUrl(url: unknown): string;
}

const defaultDeps: VerifyDeps = {
  fetchBundle: (url) => fetchKeyBundle(url),
  verify: (signature, message, key) => verifyAsync(signature, message, key, { zip215: true }),
  keyBundleUrl: (url) => safeKeyBundleUrl(typeof url === "string" ? url : null),
};

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export async function verifyCertificate(record: CertificateRecord, deps: VerifyDeps = defaultDeps): Promise<VerificationResult> {
  const payload = (record?.payload ?? {}) as Record<string, unknown>;
  if (payload.v !== 1 && payload.v !== 2) {
    return { status: "unsupported_payload_version", publicKeyId: null, detail: `Payload version ${String(payload.v)} is not supported by this verifier.` };
  }
  let bundle: PublicKeyBundle;
  try {
    bundle = await deps.fetchBundle(deps.keyBundleUrl(payload.publicKeyUrl));
  } catch (error) {
    return { status: "fetch_failed", publicKeyId: null, detail: errorMessage(error) };
  }
  const publicKeyId = bundle.keyId;
  const signingKeyId = typeof record.signingKeyId === "string" ? record.signingKeyId : "";
  const key = findSigningKey(bundle, signingKeyId);
  if (!key) return { status: "unknown_key", publicKeyId, detail: `Signing key ${signingKeyId} not present in the published key bundle.` };

  if (key.validUntil !== undefined) {
    const issuedAt = typeof payload.issuedAt === "string" ? Date.parse(payload.issuedAt) : NaN;
    const until = typeof key.validUntil === "string" ? Date.parse(key.validUntil) : NaN;
    if (Number.isNaN(issuedAt) || Number.isNaN(until)) {
      return { status: "expired_key", publicKeyId, detail: `Unable to parse issuedAt/validUntil window for key ${key.keyId}.` };
    }
    if (issuedAt >= until) {
      return {
        status: "expired_key",
        publicKeyId,
        detail: `Certificate issued ${String(payload.issuedAt)} is at or after key ${key.keyId} validUntil ${key.validUntil}.`,
      };
    }
  }

  let rawKey: Uint8Array;
  try {
    rawKey = rawKeyOfPem(key.pem);
  } catch (error) {
    return { status: "fetch_failed", publicKeyId, detail: `Failed to decode SPKI public key: ${errorMessage(error)}` };
  }

  let signature: Uint8Array;
  try {
    signature = signatureBytes(String(record.signature ?? ""));
  } catch (error) {
    return { status: "invalid_signature", publicKeyId, detail: `Could not decode signature: ${errorMessage(error)}` };
  }
  if (signature.length !== 64) return { status: "invalid_signature", publicKeyId };

  const message = new TextEncoder().encode(canonicalJson(record.payload));
  let valid = false;
  try {
    valid = await deps.verify(signature, message, rawKey);
  } catch {
    valid = false;
  }
  return valid ? { status: "valid", publicKeyId } : { status: "invalid_signature", publicKeyId };
}
