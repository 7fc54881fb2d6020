import { beforeAll, describe, expect, it, vi } from "vitest";
import crypto from "node:crypto";
import { verifyAsync } from "@noble/ed25519";
import { canonicalJson } from "./canonicalJson.ts";
import { findSigningKey, verifyCertificate, type VerifyDeps } from "./verifyCertificate.ts";
import type { CertificatePayload, CertificateRecord, PublicKeyBundle } from "./certificateTypes.ts";
import rfc8032 from "./fixtures/rfc8032-ed25519.json";
import zip215 from "./fixtures/zip215-small-order.json";

const hex = (h: string) => Uint8Array.from(Buffer.from(h, "hex"));

// Keys made for this run; nothing secret is stored with the tests.
const signer = crypto.generateKeyPairSync("ed25519");
const other = crypto.generateKeyPairSync("ed25519");
const pemOf = (k: crypto.KeyObject) => k.export({ type: "spki", format: "pem" }).toString();
const x25519Pem = pemOf(crypto.generateKeyPairSync("x25519").publicKey);

const PAYLOAD: CertificatePayload = {
  v: 2,
  certificateId: "c-1",
  documentTitle: "Über Wasser",
  issuedAt: "2026-03-01T10:00:00.000Z",
  publicKeyUrl: "https://kestro.ai/.well-known/kestro-pubkey.json",
  verdict: { score: 87, tier: "green" as const, reasons: [{ code: "typed", message: "typed" }] },
  metrics: { aiRatio: 0.125, pasteRatio: 0.03, typingSpeedMedian: null },
  matrix: [[1, 2], [3, [4.5, "x"]]],
};

function sign(payload: unknown, key = signer.privateKey): string {
  return crypto.sign(null, Buffer.from(canonicalJson(payload)), key).toString("base64url");
}

function record(over: Partial<CertificateRecord> = {}): CertificateRecord {
  return { payload: PAYLOAD, signature: sign(PAYLOAD), signingKeyId: "k2024", ...over };
}

function deps(bundle: PublicKeyBundle | Error) {
  const fetchBundle = vi.fn(async () => {
    if (bundle instanceof Error) throw bundle;
    return bundle;
  });
  const d: VerifyDeps = {
    fetchBundle,
    verify: (s, m, k) => verifyAsync(s, m, k, { zip215: true }),
    keyBundleUrl: () => "https://kestro.ai/.well-known/kestro-pubkey.json",
  };
  return { d, fetchBundle };
}

const current: PublicKeyBundle = { keyId: "k2024", pem: pemOf(signer.publicKey) };

describe("verifying a certificate", () => {
  const reordered = Object.fromEntries(Object.entries(PAYLOAD).reverse());
  it.each([
    { what: "a certificate signed by the current key", rec: record(), bundle: current, status: "valid" },
    { what: "the payload's keys in another order", rec: record({ payload: reordered as CertificatePayload }), bundle: current, status: "valid" },
    {
      what: "one value changed",
      rec: record({ payload: { ...PAYLOAD, verdict: { ...PAYLOAD.verdict, score: 99 } } }),
      bundle: current,
      status: "invalid_signature",
    },
    {
      what: "a float in a nested array changed",
      rec: record({ payload: { ...PAYLOAD, matrix: [[1, 2], [3, [4.25, "x"]]] } }),
      bundle: current,
      status: "invalid_signature",
    },
    { what: "a key nobody published", rec: record({ signingKeyId: "k1999" }), bundle: current, status: "unknown_key" },
    { what: "an empty key id", rec: record({ signingKeyId: "" }), bundle: current, status: "unknown_key" },
    { what: "a signature of 63 bytes", rec: record({ signature: Buffer.alloc(63).toString("base64url") }), bundle: current, status: "invalid_signature" },
    { what: "a signature that is not base64", rec: record({ signature: "***" }), bundle: current, status: "invalid_signature" },
    { what: "an X25519 key of the same length", rec: record(), bundle: { keyId: "k2024", pem: x25519Pem }, status: "fetch_failed" },
    {
      what: "a retired key, issued before its end",
      rec: record(),
      bundle: { keyId: "k2025", pem: pemOf(other.publicKey), previousKeys: [{ keyId: "k2024", pem: pemOf(signer.publicKey), validUntil: "2026-06-01T00:00:00Z" }] },
      status: "valid",
    },
    {
      what: "a retired key, issued exactly at its end",
      rec: record(),
      bundle: { keyId: "k2025", pem: pemOf(other.publicKey), previousKeys: [{ keyId: "k2024", pem: pemOf(signer.publicKey), validUntil: PAYLOAD.issuedAt! }] },
      status: "expired_key",
    },
    {
      what: "a retired key with an unreadable end",
      rec: record(),
      bundle: { keyId: "k2025", pem: pemOf(other.publicKey), previousKeys: [{ keyId: "k2024", pem: pemOf(signer.publicKey), validUntil: "soon" }] },
      status: "expired_key",
    },
    {
      what: "a further certificate key",
      rec: record(),
      bundle: { keyId: "k2025", pem: pemOf(other.publicKey), certificateKeys: [{ keyId: "k2024", pem: pemOf(signer.publicKey) }] },
      status: "valid",
    },
  ])("$what: $status", async ({ rec, bundle, status }) => {
    const result = await verifyCertificate(rec, deps(bundle).d);
    expect(result.status).toBe(status);
    expect(result.publicKeyId).toBe(bundle.keyId);
  });

  it("payload version 3 fetches nothing", async () => {
    const { d, fetchBundle } = deps(current);
    const result = await verifyCertificate(record({ payload: { ...PAYLOAD, v: 3 } }), d);
    expect(result).toEqual({ status: "unsupported_payload_version", publicKeyId: null, detail: "Payload version 3 is not supported by this verifier." });
    expect(fetchBundle).not.toHaveBeenCalled();
  });

  it("a bundle that cannot be fetched is fetch_failed with its message", async () => {
    const result = await verifyCertificate(record(), deps(new Error("Failed to fetch Kestro public key from x: 503")).d);
    expect(result).toEqual({ status: "fetch_failed", publicKeyId: null, detail: "Failed to fetch Kestro public key from x: 503" });
  });

  it("a PEM of 32 bytes says what it expected", async () => {
    const pem = `-----BEGIN PUBLIC KEY-----\n${Buffer.alloc(32, 7).toString("base64")}\n-----END PUBLIC KEY-----`;
    const result = await verifyCertificate(record(), deps({ keyId: "k2024", pem }).d);
    expect(result).toEqual({ status: "fetch_failed", publicKeyId: "k2024", detail: "Failed to decode SPKI public key: Unexpected SPKI key length 32 (expected 44 bytes for Ed25519)" });
  });

  it("a retired key of the same prefix is not shadowed by the current one", async () => {
    // "k2" is a prefix of "k2024": the exact retired key must win over the prefix match.
    const bundle: PublicKeyBundle = {
      keyId: "k2",
      pem: pemOf(other.publicKey),
      previousKeys: [{ keyId: "k2024", pem: pemOf(signer.publicKey), validUntil: "2027-01-01T00:00:00Z" }],
    };
    expect((await verifyCertificate(record(), deps(bundle).d)).status).toBe("valid");
  });

  it.each([
    { id: "k2024-a", keys: ["k2024"], found: "k2024" },
    { id: "k20", keys: ["k2024"], found: "k2024" },
    { id: "k2024", keys: ["k2", "k2024"], found: "k2024" },
    { id: "", keys: [""], found: null },
  ])("key id $id among $keys matches $found", ({ id, keys, found }) => {
    const bundle: PublicKeyBundle = { keyId: keys[0]!, pem: "p", previousKeys: keys.slice(1).map((k) => ({ keyId: k, pem: "p", validUntil: "" })) };
    expect(findSigningKey(bundle, id)?.keyId ?? null).toBe(found);
  });
});

describe("canonical JSON", () => {
  it("sorts keys by code units, keeps array order and writes no white space", () => {
    expect(canonicalJson({ b: 1, a: [3, { d: null, c: "é" }], Z: 1.5 })).toBe('{"Z":1.5,"a":[3,{"c":"é","d":null}],"b":1}');
    expect(canonicalJson(null)).toBe("null");
  });
});

describe("published Ed25519 vectors", () => {
  beforeAll(() => {
    expect(rfc8032.vectors).toHaveLength(5);
    expect(zip215.smallOrderEncodings).toHaveLength(14);
  });

  it.each(rfc8032.vectors)("RFC 8032 $name verifies, and fails with one bit flipped", async ({ publicKey, message, signature }) => {
    expect(await verifyAsync(hex(signature), hex(message), hex(publicKey), { zip215: true })).toBe(true);
    const flipped = hex(signature);
    flipped[5]! ^= 0x01;
    expect(await verifyAsync(flipped, hex(message), hex(publicKey), { zip215: true })).toBe(false);
  });

  it("all 196 ZIP-215 small-order cases verify under the cofactored rules and fail under the strict ones", async () => {
    const message = new TextEncoder().encode(zip215.message);
    let accepted = 0;
    let strictAccepted = 0;
    for (const a of zip215.smallOrderEncodings) {
      for (const r of zip215.smallOrderEncodings) {
        const signature = hex(r + "00".repeat(32));
        if (await verifyAsync(signature, message, hex(a), { zip215: true })) accepted++;
        if (await verifyAsync(signature, message, hex(a), { zip215: false })) strictAccepted++;
      }
    }
    expect([accepted, strictAccepted]).toEqual([196, 0]);
  });
});
